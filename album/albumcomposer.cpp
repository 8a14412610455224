#include "album/albumcomposer.h"

#include "album/gaugesteps.h"
#include "store/catalogue.h"
#include "store/choices.h"
#include "store/error.h"
#include "store/savejournal.h"
#include "store/textfield.h"

#include <QDir>

int AlbumComposer::entryMaximum() const {
    const qint64 p = CatalogueFile::countRecords(library_.picInfoPath(), sizeof(TPicInfoRec));
    const qint64 m = CatalogueFile::countRecords(library_.musicInfoPath(), sizeof(TMusicInfoRec));
    return int(2 * p + 2 * m);
}

void AlbumComposer::load(const Progress& progress) {
    clear();
    FinishSaves(library_.programDir(), false);
    std::vector<TPicInfoRec> pictures = library_.pictures().readAll();
    if (pictures.empty())
        throw AppError(QStringLiteral("图片目录\"%1\"中没有完整的图片记录，无法生成像册。")
                           .arg(QDir::toNativeSeparators(library_.picInfoPath())));
    const bool musicCatalogue = library_.music().exists();
    std::vector<TMusicInfoRec> music = library_.music().readAll();
    const int p = int(pictures.size());
    const int m = int(music.size());
    GaugeSteps gauge(progress, 2 * p + 2 * m);
    gauge.phaseEnd(p);

    pictures_ = std::move(pictures);
    // Album names differ in any byte here, blanks included: they are not trimmed.
    ChoiceList names;
    for (int i = 0; i < p; ++i) {
        names.addExact(pictures_[size_t(i)].mc.text());
        gauge.step(p + i + 1);
    }
    albums_ = names.items();
    gauge.phaseEnd(2 * p);
    choose(0);

    music_ = std::move(music);
    musicCatalogue_ = musicCatalogue;
    ticked_.assign(size_t(m), 1);
    tickedCount_ = m;
    gauge.phaseEnd(2 * p + 2 * m);
}

void AlbumComposer::clear() {
    pictures_ = {};
    music_ = {};
    musicCatalogue_ = false;
    albums_.clear();
    album_.clear();
    stats_ = {};
    previewIndex_ = 0;
    ordinal_ = 0;
    ticked_ = {};
    tickedCount_ = 0;
}

bool AlbumComposer::inChosenAlbum(int record) const {
    return TrimText(pictures_[size_t(record)].mc.text()) == stats_.name;
}

void AlbumComposer::choose(int albumIndex) {
    album_ = albums_.value(albumIndex);
    stats_ = {};
    stats_.name = TrimText(album_);
    const QByteArray notEntered = Placeholder::notEntered();
    const QByteArray noDate = Placeholder::noDate();
    for (int i = 0; i < int(pictures_.size()); ++i) {
        if (!inChosenAlbum(i))
            continue;
        const TPicInfoRec& r = pictures_[size_t(i)];
        ++stats_.total;
        stats_.titled += TrimText(r.tm.text()) != notEntered;
        stats_.categorised += TrimText(r.fl.text()) != notEntered;
        stats_.dated += TrimText(r.sj.text()) != noDate;
        stats_.placed += TrimText(r.dd.text()) != notEntered;
        stats_.described += r.hasSm != 0;
    }
    previewIndex_ = 0;
    ordinal_ = 0;
    next();
}

bool AlbumComposer::next() {
    if (!canNext())
        return false;
    for (int i = previewIndex_; i < int(pictures_.size()); ++i) {
        if (inChosenAlbum(i)) {
            previewIndex_ = i + 1;
            ++ordinal_;
            return true;
        }
    }
    return false;
}

bool AlbumComposer::previous() {
    if (!canPrevious())
        return false;
    for (int i = previewIndex_ - 2; i >= 0; --i) {
        if (inChosenAlbum(i)) {
            previewIndex_ = i + 1;
            --ordinal_;
            return true;
        }
    }
    return false;
}

void AlbumComposer::setTicked(int row, bool on) {
    char& t = ticked_[size_t(row)];
    if ((t != 0) == on)
        return;
    t = on ? 1 : 0;
    tickedCount_ += on ? 1 : -1;
}

void AlbumComposer::setAllTicked(bool on) {
    std::fill(ticked_.begin(), ticked_.end(), on ? 1 : 0);
    tickedCount_ = on ? int(ticked_.size()) : 0;
}

AlbumOrder AlbumComposer::order(AlbumType type, const QString& outputFolder) const {
    return {pictures_, music_, ticked_, album_, type, outputFolder};
}

int AlbumMusicTable::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(composer_.music().size());
}

int AlbumMusicTable::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant AlbumMusicTable::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rowCount())
        return {};
    const int row = index.row();
    if (index.column() == ColTick)
        return role == Qt::CheckStateRole
                   ? QVariant(composer_.ticked(row) ? Qt::Checked : Qt::Unchecked)
                   : QVariant();
    // The tool tip shows a text again that its narrow column may cut.
    if (role != Qt::DisplayRole && role != Qt::ToolTipRole)
        return {};
    const TMusicInfoRec& r = composer_.music()[size_t(row)];
    switch (index.column()) {
    case ColNumber:
        return QString::number(row + 1);
    case ColName:
        return FromGbk(r.mc.text());
    case ColType:
        return FromGbk(r.fl.text());
    case ColSinger:
        return FromGbk(r.yc.text());
    case ColStyle:
        return FromGbk(r.fg.text());
    case ColYear:
        return FromGbk(r.sj.text());
    case ColRegion:
        return FromGbk(r.ly.text());
    }
    return {};
}

bool AlbumMusicTable::setData(const QModelIndex& index, const QVariant& value, int role) {
    if (!index.isValid() || index.column() != ColTick || role != Qt::CheckStateRole)
        return false;
    composer_.setTicked(index.row(), value.toInt() == Qt::Checked);
    emit dataChanged(index, index, {Qt::CheckStateRole});
    return true;
}

Qt::ItemFlags AlbumMusicTable::flags(const QModelIndex& index) const {
    if (!index.isValid())
        return Qt::NoItemFlags;
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    if (index.column() == ColTick)
        f |= Qt::ItemIsUserCheckable;
    return f;
}

QVariant AlbumMusicTable::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return {};
    static const char* const captions[ColumnCount] = {
        "选", "顺序", "曲目名称", "曲目类型", "曲目演唱", "曲目风格", "曲目年代", "曲目地区"};
    return QString::fromUtf8(captions[section]);
}

void AlbumMusicTable::reload() {
    beginResetModel();
    endResetModel();
}

void AlbumMusicTable::setAllTicked(bool on) {
    composer_.setAllTicked(on);
    if (rowCount() > 0)
        emit dataChanged(index(0, ColTick), index(rowCount() - 1, ColTick), {Qt::CheckStateRole});
}
