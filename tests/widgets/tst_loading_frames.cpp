#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include "support/picture_difference.h"

// The committed busy-animation frames are what the generator draws, so they can be remade. They were
// drawn on another machine: a level or two on a few edge pixels is the CPU, more is a changed drawing.
class TestLoadingFrames : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void committed_frames_match_the_generator();
    void tolerance_sees_a_frame_step();
};

void TestLoadingFrames::committed_frames_match_the_generator()
{
    QTemporaryDir out;
    QVERIFY(out.isValid());
    QProcess generator;
    generator.start(QStringLiteral(TARNVALE_TOOLS_DIR "/tarnvale-loading-frames"), { out.path() });
    QVERIFY(generator.waitForFinished(60000));
    QCOMPARE(generator.exitCode(), 0);

    const QDir committed(QStringLiteral(TARNVALE_SOURCE_DIR "/data/ViewerGUI/GFX/LI_image_seq"));
    const QStringList names = committed.entryList(QDir::Files, QDir::Name);
    QCOMPARE(names.size(), 86);
    QCOMPARE(QDir(out.path()).entryList(QDir::Files, QDir::Name), names);
    for (const QString& name : names) {
        const QImage made(out.path() + "/" + name);
        const QImage kept(committed.filePath(name));
        QCOMPARE(kept.size(), QSize(200, 200));
        const tv::test::PictureDifference difference = tv::test::picture_difference(made, kept);
        QVERIFY2(difference.within_cpu_noise(),
            qPrintable(QStringLiteral(
                "%1 differs (%2 pixels, up to %3 levels): run tools/loading_frames/remake_frames.sh")
                           .arg(name)
                           .arg(difference.differing)
                           .arg(difference.largest)));
    }
}

// The arc moves by a few degrees from one frame to the next: far smaller than any real change of the
// drawing, and still far outside the tolerance.
void TestLoadingFrames::tolerance_sees_a_frame_step()
{
    const QDir committed(QStringLiteral(TARNVALE_SOURCE_DIR "/data/ViewerGUI/GFX/LI_image_seq"));
    const QStringList names = committed.entryList(QDir::Files, QDir::Name);
    QVERIFY(names.size() > 1);
    for (int i = 0; i + 1 < names.size(); ++i) {
        const QImage frame(committed.filePath(names[i]));
        QVERIFY(tv::test::picture_difference(frame, frame).within_cpu_noise());
        QVERIFY2(
            !tv::test::picture_difference(frame, QImage(committed.filePath(names[i + 1]))).within_cpu_noise(),
            qPrintable(names[i]));
    }
}

QTEST_GUILESS_MAIN(TestLoadingFrames)
#include "tst_loading_frames.moc"
