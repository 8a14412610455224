/*
 * Keeps both catalogues in memory and browses one album among them. load reads them and chooses
 * the first album. choose trims the album name into stats_, counts its pictures' entered fields
 * and steps onto its first picture. next and previous move previewIndex_ (a 1-based record) and
 * ordinal_ (the place within the album) together, and order hands the loaded state and the ticks
 * to the writer.
 */
#include "album/albumcomposer.h"

#include "store/catalogue.h"
#include "store/choices.h"
#include "store/error.h"
#include "store/savejournal.h"
#include "store/textfield.h"

#include <QDir>

int AlbumStats::enteredIn(std::string_view field) const {
    const std::vector<PictureField>& fields = PictureFields();
    // FieldNamed returns an entry of fields itself, so its distance from the start is that field's
    // index in entered.
    return entered[size_t(&FieldNamed(fields, field) - fields.data())];
}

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
    ProgressGauge gauge(progress, 2 * p + 2 * m);
    gauge.done(p);

    // Members change only after both reads succeed, so a throw from either read leaves the
    // composer as clear() made it.
    pictures_ = std::move(pictures);
    // Album names differ in any byte here, blanks included: they are not trimmed.
    ChoiceList names;
    for (int i = 0; i < p; ++i) {
        // Names that differ only in blanks TrimText removes are listed apart, yet inChosenAlbum
        // compares trimmed text, so both entries select the same pictures.
        names.addExact(pictures_[size_t(i)].mc.text());
        gauge.at(p + i + 1);
    }
    albums_ = names.items();
    gauge.done(2 * p);
    choose(0);

    music_ = std::move(music);
    musicCatalogue_ = musicCatalogue;
    musicTicks_.restart(m, true);
    gauge.done(2 * p + 2 * m);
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
    musicTicks_.restart(0, false);
}

bool AlbumComposer::inChosenAlbum(int record) const {
    return TrimText(pictures_[size_t(record)].mc.text()) == stats_.name;
}

void AlbumComposer::choose(int albumIndex) {
    // QList::value gives an empty name past the list's end; trimmed, that name matches the records
    // whose album text trims to empty.
    album_ = albums_.value(albumIndex);
    stats_ = {};
    stats_.name = TrimText(album_);
    const std::vector<PictureField>& fields = PictureFields();
    for (int i = 0; i < int(pictures_.size()); ++i) {
        if (!inChosenAlbum(i))
            continue;
        const TPicInfoRec& r = pictures_[size_t(i)];
        ++stats_.total;
        for (size_t f = 0; f < fields.size(); ++f)
            stats_.entered[f] += fields[f].field.entered(r);
        stats_.described += r.hasSm != 0;
    }
    previewIndex_ = 0;
    ordinal_ = 0;
    // From ordinal 0, next lands on the first matching record; with no match canNext is false and
    // shown() stays -1.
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
    // previewIndex_ - 2 is the 0-based record just before the shown one: shown record 5 has
    // previewIndex_ 6, so the scan starts at 4.
    for (int i = previewIndex_ - 2; i >= 0; --i) {
        if (inChosenAlbum(i)) {
            previewIndex_ = i + 1;
            --ordinal_;
            return true;
        }
    }
    return false;
}

AlbumOrder AlbumComposer::order(AlbumType type, const QString& outputFolder, QSize video) const {
    return {pictures_, music_, musicTicks_.ticks(), album_, type, outputFolder, video};
}
