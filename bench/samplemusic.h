#pragma once

#include "store/records.h"
#include "store/textfield.h"

#include <QString>
#include <vector>

// The first `count` (at most ten) items of a family's music catalogue, for the
// screenshot tools; their library names end in `extension`.
inline std::vector<TMusicInfoRec> SampleMusic(int count, const char* extension) {
    struct Song {
        const char *name, *type, *singer, *style, *year, *region;
    };
    static const Song songs[] = {
        {"茉莉花", "音乐", "未输入", "民族", "1998年", "中国内地"},
        {"大海啊故乡", "歌曲", "合唱团", "通俗", "1983年", "中国内地"},
        {"月光奏鸣曲第一乐章", "音乐", "钢琴独奏", "轻音乐", "2001年", "国外"},
        {"外婆的澎湖湾", "歌曲", "校园歌手", "通俗", "1979年", "港澳台地区"},
        {"春江花月夜", "音乐", "民乐团", "民族", "0000年", "中国内地"},
        {"送别", "歌曲", "未输入", "通俗", "0000年", "中国内地"},
        {"天鹅湖", "音乐", "交响乐团", "交响乐", "1995年", "国外"},
        {"贵妃醉酒", "戏剧", "未输入", "京剧", "0000年", "中国内地"},
        {"生日快乐", "歌曲", "全家", "通俗", "2025年", "中国内地"},
        {"未输入", "歌曲", "未输入", "通俗", "0000年", "中国内地"},
    };
    const auto gbk = [](const char* utf8) {
        return ToGbk(QString::fromUtf8(utf8));
    };
    std::vector<TMusicInfoRec> music;
    for (int i = 0; i < count && i < int(std::size(songs)); ++i) {
        const Song& s = songs[i];
        TMusicInfoRec& r = music.emplace_back();
        r.mc.set(gbk(s.name));
        r.fl.set(gbk(s.type));
        r.yc.set(gbk(s.singer));
        r.fg.set(gbk(s.style));
        r.sj.set(gbk(s.year));
        r.ly.set(gbk(s.region));
        r.fileName.set("1B4E2B" + QByteArray::number(i + 1) + extension);
    }
    return music;
}
