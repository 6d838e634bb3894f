#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

// The committed busy-animation frames are what the generator draws, so they can be remade.
class TestLoadingFrames : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void committed_frames_match_the_generator();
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
        QVERIFY2(made == kept, qPrintable(name + " differs: run tools/loading_frames/remake_frames.sh"));
    }
}

QTEST_GUILESS_MAIN(TestLoadingFrames)
#include "tst_loading_frames.moc"
