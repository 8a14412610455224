#pragma once

#include "common/records.h"
#include "store/records.h"

#include <QByteArray>
#include <vector>

// The first `count` (at most ten) items of a family's music catalogue, for the
// screenshot tools; their library names end in `extension`.
inline std::vector<TMusicInfoRec> SampleMusic(int count, const char* extension) {
    static const TestMusic songs[] = {
        {"", "茉莉花", "未输入", "音乐", "民族", "1998年", "中国内地"},
        {"", "大海啊故乡", "合唱团", "歌曲", "通俗", "1983年", "中国内地"},
        {"", "月光奏鸣曲第一乐章", "钢琴独奏", "音乐", "轻音乐", "2001年", "国外"},
        {"", "外婆的澎湖湾", "校园歌手", "歌曲", "通俗", "1979年", "港澳台地区"},
        {"", "春江花月夜", "民乐团", "音乐", "民族", "0000年", "中国内地"},
        {"", "送别", "未输入", "歌曲", "通俗", "0000年", "中国内地"},
        {"", "天鹅湖", "交响乐团", "音乐", "交响乐", "1995年", "国外"},
        {"", "贵妃醉酒", "未输入", "戏剧", "京剧", "0000年", "中国内地"},
        {"", "生日快乐", "全家", "歌曲", "通俗", "2025年", "中国内地"},
        {"", "未输入", "未输入", "歌曲", "通俗", "0000年", "中国内地"},
    };
    std::vector<TMusicInfoRec> music;
    for (int i = 0; i < count && i < int(std::size(songs)); ++i) {
        TMusicInfoRec& r = music.emplace_back(MusicRecord(songs[i]));
        r.fileName.set("1B4E2B" + QByteArray::number(i + 1) + extension);
    }
    return music;
}
