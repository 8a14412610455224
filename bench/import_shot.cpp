/*
 * Builds a temporary folder of sample files (two drawn photos, a text file and a half file both
 * named as JPEGs, a byte copy of one photo, a WAV and an empty MP3), then opens the main form with
 * prompts that hand those files to the load buttons. Clicking into the import panel and both load
 * buttons fills the two lists; selecting the second picture row and grabbing the window gives
 * import-panel.png. A question box is then shown over the form and grabbed as question.png. The
 * exit code is 0 only when both images were saved.
 */
#include "app/kestrixfrm.h"
#include "common/audiofixtures.h"
#include "media/jpegcodec.h"
#include "store/safefile.h"
#include "toolkit/prompts.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLinearGradient>
#include <QMessageBox>
#include <QPainter>
#include <QPushButton>
#include <QTemporaryDir>
#include <cmath>

// The import panel with a file it cannot use in each list, a photo listed twice
// and one cut short, and a question box:
//   import_shot <output folder>
namespace {

// Dialogs answered by the tool: the load buttons get the sample files.
class ShotPrompts : public Prompts {
public:
    // Queued answers for openFiles: each call takes the first list off the front, and once the
    // queue is empty every later call gets an empty list.
    QList<QStringList> files;
    void message(const QString&) override {}
    // Every confirmation is declined, so no question the form asks can go ahead during the shot.
    bool confirm(const QString&) override { return false; }
    void error(const QString&) override {}
    SaveChoice askSave(const QString&) override { return SaveChoice::Cancel; }
    std::optional<int> choose(const QString&, const QStringList&) override { return {}; }
    QStringList openFiles(const QString&, const QStringList&, const QString&) override {
        return files.isEmpty() ? QStringList() : files.takeFirst();
    }
    QString chooseFolder(const QString&) override { return {}; }
};

// Draws a 1024 x 768 scene: a vertical gradient from a darker to a lighter sky over the top 460
// pixels, then a filled hill whose edge follows 470 + 40 sin(x / 150), so it swings between y 430
// and 510.
QImage Meadow(QColor sky, QColor grass) {
    QImage image(1024, 768, QImage::Format_RGB888);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient air(0, 0, 0, 460);
    air.setColorAt(0, sky.darker(140));
    air.setColorAt(1, sky.lighter(140));
    p.fillRect(image.rect(), air);
    p.setPen(Qt::NoPen);
    p.setBrush(grass);
    QPolygonF hill;
    // Steps of 16 from 0 to 1024 inclusive give 65 edge points, the last one exactly on the right
    // border before the polygon is closed along the bottom.
    for (int x = 0; x <= 1024; x += 16)
        hill << QPointF(x, 470 + 40 * std::sin(x / 150.0));
    hill << QPointF(1024, 768) << QPointF(0, 768);
    p.drawPolygon(hill);
    return image;
}

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    LoadQtTranslation(app);
    const QString out = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral(".");
    QTemporaryDir program, files;
    const QString f = files.path() + QStringLiteral("/我的照片/2025年春游/");
    QDir().mkpath(f);
    WriteFileWhole(f + QStringLiteral("湖边.jpg"),
                   EncodeJpeg(Meadow(QColor(110, 160, 220), QColor(90, 150, 70)), {}));
    WriteFileWhole(f + QStringLiteral("油菜花田里的全家福.jpg"),
                   EncodeJpeg(Meadow(QColor(150, 190, 240), QColor(230, 200, 40)), {}));
    // Plain text under a .jpg name gives the picture list a file it cannot use.
    WriteFileWhole(f + QStringLiteral("扫描件.jpg"), "not a picture, only text");
    const QByteArray whole = EncodeJpeg(Meadow(QColor(200, 170, 120), QColor(60, 120, 60)), {});
    // Only the first half of a whole JPEG's bytes, so the photo is cut short.
    WriteFileWhole(f + QStringLiteral("只传了一半.jpg"), whole.left(whole.size() / 2));
    // A byte-for-byte copy under a second name, so the same photo is listed twice.
    QFile::copy(f + QStringLiteral("湖边.jpg"), f + QStringLiteral("湖边 (1).jpg"));
    WriteWav(f + QStringLiteral("送别.wav"), 2000);
    WriteFileWhole(f + QStringLiteral("空的.mp3"), {});

    ShotPrompts prompts;
    // Lists are handed out in the order openFiles is called; the picture files come first because
    // the picture load button is clicked before the music one below.
    prompts.files = {
        {f + QStringLiteral("湖边.jpg"), f + QStringLiteral("扫描件.jpg"),
         f + QStringLiteral("油菜花田里的全家福.jpg"), f + QStringLiteral("湖边 (1).jpg"),
         f + QStringLiteral("只传了一半.jpg")},
        {f + QStringLiteral("送别.wav"), f + QStringLiteral("空的.mp3")},
    };
    TKestrixFrm frm(program.path(), prompts);
    frm.show();
    // The order matters: the import panel is opened first, then the picture load, then the music
    // load, each taking the next queued list.
    frm.findChild<QPushButton*>(QStringLiteral("IntoAddPMBtn"))->click();
    frm.findChild<QPushButton*>(QStringLiteral("APLoadBtn"))->click();
    frm.findChild<QPushButton*>(QStringLiteral("AMLoadBtn"))->click();
    auto* pictures = frm.findChild<QAbstractItemView*>(QStringLiteral("APLst"));
    pictures->setCurrentIndex(pictures->model()->index(1, 0));
    // Lets pending events and repaints run so the grab shows the loaded lists and the selected
    // row.
    QApplication::processEvents();
    bool ok = frm.grab().save(out + QStringLiteral("/import-panel.png"));

    const auto box = MakeQuestionBox(
        &frm,
        QStringLiteral("根据你的编辑标记，有2张图片将从系统图片库中删除并不能恢复，确定吗？"));
    box->show();
    QApplication::processEvents();
    // The grab runs before `&& ok`, so the second image is attempted even when the first save
    // failed.
    ok = box->grab().save(out + QStringLiteral("/question.png")) && ok;
    return ok ? 0 : 1;
}
