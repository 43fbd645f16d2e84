/*
 * Runs the plug-in inside a GIMP without a display and compares the layers it leaves with what
 * testhost makes of the same files. The suite's set-up writes the input pictures to a temporary
 * folder, installs the plug-in there, has testhost record a set of parameters, and then starts
 * GIMP once with every case as a batch command. The tests afterwards examine the TIFFs and the
 * merged text output of that one run, reached through gRuns, and start testhost themselves where
 * they need a reference. A case therefore lives in two places, its command in batchCommands and
 * its check in a test, tied together by file names and report names.
 */
#include "app/codecs/ImageCodec.h"
#include "app/codecs/ImageFileInfo.h"
#include "app/codecs/ImageIO.h"
#include "tests/support/FileSamplesTestSupport.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <cstring>
#include <memory>

using namespace lustrane;

namespace {

// A texture, an effect drawn around the selection, and a factory preset.
const char* const kSettings[] = {"Brick Wall", "Corona", "Glass, Cobalt Blue"};
// These numbers also go into the file names (in8.tif, mask16.tif), so the scripts and the tests
// have to walk the same list.
const int kDepths[] = {8, 16};

// Opens a file with a feathered ellipse selection (many partly selected pixels),
// the image marked clean; writes the selection as a grey picture of the image's
// depth with the values the plug-in reads. GIMP's clipboard carries an 8-bit
// mask as perceptual values and a 16-bit one as linear: the grey image of each
// takes them as they are.
const char* const kSchemeHelpers = R"(
(define (lustrane-open file)
  (let* ((image (car (gimp-file-load RUN-NONINTERACTIVE file file))))
    (gimp-context-set-antialias TRUE)
    (gimp-context-set-feather TRUE)
    (gimp-context-set-feather-radius 6 6)
    (gimp-image-select-ellipse image CHANNEL-OP-REPLACE 10 8 40 30)
    (gimp-context-set-feather FALSE)
    (gimp-image-clean-all image)
    image))
(define (lustrane-drawable image) (car (gimp-image-get-active-drawable image)))
(define (lustrane-mask image file)
  (let* ((w (car (gimp-image-width image)))
         (h (car (gimp-image-height image)))
         (wide (= (car (gimp-image-get-precision image)) PRECISION-U16-GAMMA))
         (grey (car (gimp-image-new-with-precision w h GRAY (if wide PRECISION-U16-LINEAR PRECISION-U8-GAMMA))))
         (layer (car (gimp-layer-new grey w h GRAY-IMAGE "mask" 100 LAYER-MODE-NORMAL)))
         (saved (car (gimp-selection-save image))))
    (gimp-image-insert-layer grey layer 0 0)
    (gimp-selection-none image)
    (gimp-edit-copy saved)
    (gimp-floating-sel-anchor (car (gimp-edit-paste layer FALSE)))
    (gimp-image-select-item image CHANNEL-OP-REPLACE saved)
    (gimp-image-remove-channel image saved)
    (gimp-file-save RUN-NONINTERACTIVE grey layer file file)
    (gimp-image-delete grey)))
(define (lustrane-report name image)
  (gimp-message (string-append "case " name " dirty " (number->string (car (gimp-image-is-dirty image))))))
)";

// Grey layers without a selection: 8 and 16 bits, with and without alpha.
const char* const kGreyInputs[] = {"g8", "ga8", "g16", "ga16"};

using test::FileSamples;

std::unique_ptr<FileSamples> fileSamples(const QString& path) { return test::readFileSamples(path); }

// Feeds an encoder one row at a time from samples kept as 16-bit values. rowSamples counts samples
// and not pixels, so with alpha it is twice the width. With wide off, a row is narrowed into a
// buffer that the next call overwrites, so the returned pointer holds only until then.
struct RowsOf : EncodeSource {
    std::vector<std::uint16_t> samples;
    std::size_t rowSamples = 0;
    bool wide = true;
    std::vector<std::uint8_t> narrow;
    const std::uint8_t* row(std::int32_t y) override {
        const std::uint16_t* r = samples.data() + std::size_t(y) * rowSamples;
        if (wide)
            return reinterpret_cast<const std::uint8_t*>(r);
        // Each value keeps just its low byte here, so samples must already lie in 0..255 when wide
        // is false.
        narrow.assign(r, r + rowSamples);
        return narrow.data();
    }
};

// A grey picture at the file's own scale: the star's red at 8 bits, a gradient
// through odd values (which the plug-in's 0..32768 cannot hold) at 16; alpha
// falls off to the right without reaching 0.
void writeGrey(const QString& path, const VTImageBuffer& star, int bits, bool alpha) {
    const int w = 64, h = 48, n = alpha ? 2 : 1;
    RowsOf rows;
    rows.wide = bits == 16;
    rows.rowSamples = std::size_t(w * n);
    rows.samples.resize(std::size_t(w * h * n));
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // The steps reach (63 * 7, 47 * 10) = (441, 470), so the star picture has to cover
            // that point.
            const int s = star.pixelAddress(x * 7, y * 10)[0];
            std::uint16_t* p = rows.samples.data() + std::size_t((y * w + x) * n);
            // The largest 16-bit value is 3071 * 21 + 1 + 255 = 64747, so the gradient never wraps
            // past 65535.
            p[0] = std::uint16_t(bits == 8 ? s : (y * w + x) * 21 + 1 + s);
            if (alpha)
                p[1] = std::uint16_t(bits == 8 ? 255 - x * 2 : 65535 - x * 517);
        }
    ImageFileInfo info;
    info.width = w;
    info.height = h;
    info.bitsPerSample = bits;
    // One grey channel plus the optional alpha, which has to agree with the n samples per pixel
    // laid out above.
    info.storedFormat = PixelFormat::make(PixelFormat::kModeGray, 1, alpha);
    TiffCodec::write(path, info, rows);
}

// Size and channel count are compared as well as the bytes, because two pictures of different
// shape can hold equally long data.
bool sameSamples(const FileSamples& a, const FileSamples& b) {
    return a.info.width == b.info.width && a.info.height == b.info.height &&
           a.info.storedFormat.totalChannels == b.info.storedFormat.totalChannels && a.bytes == b.bytes;
}

// Gives null for a file that does not exist, which is what a failed GIMP command leaves behind, so
// that a test can assert on it and print GIMP's output as the explanation.
std::shared_ptr<VTImageBuffer> readTiff(const QString& path) {
    if (!QFile::exists(path))
        return nullptr;
    ImageIO io;
    io.readImage(path);
    return io.currentImageBuffer();
}

// The star sample at 64 × 48, as RGB at 8 bits and RGBA (alpha falling off to the right) at 16.
void writeInputs(const QString& folder) {
    ImageIO io;
    io.readImage(QString(LUSTRANE_SOURCE_DIR) + "/resources/samples/star.tif");
    const auto star = io.currentImageBuffer();
    const ImageFileInfo starInfo = ImageIO::readInfo(QString(LUSTRANE_SOURCE_DIR) + "/resources/samples/star.tif");
    for (int depth : kDepths) {
        // 8 bits go with three channels and 16 bits with four, so the two files cover both depths
        // and both the plain and the alpha layout.
        const int bytes = depth / 8, channels = depth == 8 ? 3 : 4;
        const Rect r(0, 0, 64, 48);
        VTImageBuffer b(r, bytes, channels);
        for (std::int32_t y = 0; y < r.bottom; ++y)
            for (std::int32_t x = 0; x < r.right; ++x)
                for (int c = 0; c < channels; ++c) {
                    // Alpha runs from 255 at the left edge to 255 - 63 * 2 = 129 at the right, so
                    // no pixel is fully transparent.
                    const int s = c == 3 ? 255 - x * 2 : star->pixelAddress(x * 7, y * 10)[c];
                    if (bytes == 1)
                        b.pixelAddress(x, y)[c] = std::uint8_t(s);
                    else {
                        // Scales 0..255 to 0..32768: 255 gives (8355840 + 127) / 255 = 32768.
                        // Taking the row off green yields values between the scaled 8-bit steps:
                        // 255 in row 10 becomes 32758, while the neighbouring steps are 32639 and
                        // 32768. A render that dropped to 8 bits on the way would lose them.
                        const std::uint16_t v = std::uint16_t((s * 32768 + 127) / 255 - (c == 1 ? y : 0));
                        std::memcpy(b.pixelAddress(x, y) + 2 * c, &v, 2);
                    }
                }
        // The format comes from the star picture, so the alpha flag and the channel count are both
        // set again to match the buffer just filled.
        PixelFormat f = io.currentFormat();
        f.hasAlpha = channels == 4;
        f.totalChannels = channels;
        ImageFileInfo info = starInfo;
        info.bitsPerSample = depth;
        ImageIO::writeFile(QString("%1/in%2.tif").arg(folder).arg(depth), b, f, info, 1.0f);
    }
    for (const char* name : kGreyInputs) {
        const QString n = name;
        // The name decides the form of the file: ga16 means 16 bits with alpha, g8 means 8 bits
        // without. A new entry in kGreyInputs has to keep to this pattern.
        writeGrey(QString("%1/%2.tif").arg(folder, n), *star, n.endsWith("16") ? 16 : 8, n.startsWith("ga"));
    }
}

// setting is an index into kSettings, which keeps the spaces and the comma of the setting names
// out of the file names: ("gimp", 16, 1) gives gimp16-1.tif.
QString settingFile(const char* prefix, int depth, int setting) {
    return QString("%1%2-%3.tif").arg(prefix).arg(depth).arg(setting);
}

// Every case as its own batch command, so that a refusal does not end the others.
// lastValues: what the window's OK records, for GIMP's Repeat.
QStringList batchCommands(const QByteArray& lastValues) {
    const QString helpers = kSchemeHelpers;
    QStringList commands;
    QStringList bytes;
    // The record is passed to Script-Fu as a vector of numbers: the bytes 1 and 255 become #(1
    // 255), with the length 2 as a separate argument. Without the cast to uint8_t, a byte above
    // 127 could come out negative where char is signed.
    for (char b : lastValues)
        bytes << QString::number(int(std::uint8_t(b)));
    // The data is stored under the name of the dialog procedure and in the same command that then
    // runs it with RUN-WITH-LAST-VALS, so it is in place before the plug-in asks for it.
    commands << QString("(gimp-procedural-db-set-data \"plug-in-lustrane7-dialog\" %1 #(%2))"
                        " (let* ((image (lustrane-open \"in8.tif\")))"
                        " (plug-in-lustrane7-dialog RUN-WITH-LAST-VALS image (lustrane-drawable image))"
                        " (gimp-file-save RUN-NONINTERACTIVE image (lustrane-drawable image) \"repeat.tif\" \"repeat.tif\"))")
                    .arg(lastValues.size())
                    .arg(bytes.join(' '));
    for (int depth : kDepths) {
        // The mask is saved before anything is rendered, from the very selection the copies
        // inherit. lustrane-mask clears the selection before it copies the saved channel, since a
        // copy takes only what is selected, and selects the channel again afterwards.
        QString c = QString("(let* ((image (lustrane-open \"in%1.tif\"))) (lustrane-mask image \"mask%1.tif\")")
                        .arg(depth);
        // Each setting works on a fresh duplicate, so that no render starts from the result of the
        // one before.
        for (int i = 0; i < 3; ++i)
            c += QString(" (let ((copy (car (gimp-image-duplicate image))))"
                         " (plug-in-lustrane7 RUN-NONINTERACTIVE copy (lustrane-drawable copy) \"%1\")"
                         " (gimp-file-save RUN-NONINTERACTIVE copy (lustrane-drawable copy) \"%2\" \"%2\"))")
                     .arg(kSettings[i], settingFile("gimp", depth, i));
        commands << c + ")";
    }
    // Grey layers, and an effect that draws around a selection on one without any.
    const QString plain =
        "(let* ((image (car (gimp-file-load RUN-NONINTERACTIVE \"%1.tif\" \"%1.tif\")))"
        " (drawable (lustrane-drawable image))) (gimp-image-clean-all image)"
        " (plug-in-lustrane7 RUN-NONINTERACTIVE image drawable \"%2\")"
        " (lustrane-report \"%3\" image)"
        " (gimp-file-save RUN-NONINTERACTIVE image drawable \"gimp-%3.tif\" \"gimp-%3.tif\"))";
    // The name serves as input file, report name and output file: g8 prints "case g8 dirty ..."
    // and saves gimp-g8.tif. The image is marked clean just before the plug-in runs, so the dirty
    // flag reported tells of the plug-in's work alone.
    for (const char* name : kGreyInputs)
        commands << plain.arg(name, "Brick Wall", name);
    // Reads g16.tif but reports and saves as corona16, which keeps it apart from the Brick Wall
    // run on the same file.
    commands << plain.arg("g16", "Corona", "corona16");
    // A layer group: its pixels are its layers', and it is refused.
    commands << "(let* ((image (car (gimp-image-new 64 48 RGB))) (group (car (gimp-layer-group-new image)))"
                " (layer (car (gimp-layer-new image 64 48 RGB-IMAGE \"inner\" 100 LAYER-MODE-NORMAL))))"
                " (gimp-image-insert-layer image group 0 0) (gimp-image-insert-layer image layer group 0)"
                " (gimp-image-clean-all image)"
                " (catch #f (plug-in-lustrane7 RUN-NONINTERACTIVE image group \"Brick Wall\"))"
                " (lustrane-report \"group\" image))";
    // Refusals: each call fails with its message and leaves the image clean.
    const QString refuse = "(let* ((image (lustrane-open \"in8.tif\"))) %1 (gimp-image-clean-all image)"
                           " (catch #f (plug-in-lustrane7 RUN-NONINTERACTIVE image (lustrane-drawable image) \"%2\"))"
                           " (lustrane-report \"%3\" image))";
    // The first argument is a preparation step, empty here. The catch lets the command go on to
    // its report after the plug-in has failed; otherwise the error would end the command and no
    // "case" line would appear.
    commands << refuse.arg("", "No Such Setting", "unknown");
    commands << refuse.arg("", QString(500, 'x'), "runaway"); // as long as script-fu reads
    // A layer of 10 × 10 in the corner and a selection away from it.
    commands << "(let* ((image (lustrane-open \"in8.tif\"))"
                " (layer (car (gimp-layer-new image 10 10 RGB-IMAGE \"small\" 100 LAYER-MODE-NORMAL))))"
                " (gimp-image-insert-layer image layer 0 0)"
                " (gimp-image-select-rectangle image CHANNEL-OP-REPLACE 40 30 20 15) (gimp-image-clean-all image)"
                " (catch #f (plug-in-lustrane7 RUN-NONINTERACTIVE image layer \"Brick Wall\"))"
                " (lustrane-report \"offlayer\" image))";
    // The conversion goes in as the preparation, ahead of gimp-image-clean-all, because it changes
    // the image itself and would otherwise be reported as dirty.
    commands << refuse.arg("(gimp-image-convert-precision image PRECISION-FLOAT-GAMMA)", "Brick Wall", "float");
    commands << refuse.arg("(gimp-image-convert-indexed image CONVERT-DITHER-NONE CONVERT-PALETTE-GENERATE 16 FALSE "
                           "FALSE \"\")",
                           "Brick Wall", "indexed");
    // The window's run, answered Cancel by the application (no display to show it on).
    commands << "(let* ((image (lustrane-open \"in8.tif\")))"
                " (plug-in-lustrane7-dialog RUN-INTERACTIVE image (lustrane-drawable image))"
                " (lustrane-report \"cancel\" image)"
                " (gimp-file-save RUN-NONINTERACTIVE image (lustrane-drawable image) \"cancel.tif\" \"cancel.tif\"))";
    // The helper definitions go in front of each command, so none of them relies on an earlier one
    // having run.
    for (QString& c : commands)
        c = helpers + c;
    // Added after the loop and last of all, since nothing behind it would run. Without it GIMP
    // stays up after its batch commands, and the set-up would wait until its time limit.
    commands << "(gimp-quit 0)";
    return commands;
}

// What the single GIMP run leaves for the tests. Destroying it also removes the temporary folder
// with every picture in it.
struct Runs {
    QTemporaryDir dir;
    QString gimpOutput;
    int gimpExit = -1;
    // The reason for skipping; while it is empty, SetUp lets the tests run.
    QString skipped;
};
// Created by SetUpTestSuite and deleted by TearDownTestSuite, so it is valid only while the suite
// runs.
Runs* gRuns = nullptr;

// The environment shared by the installer, testhost and GIMP. Home and the XDG folders point into
// the temporary folder, which keeps a developer's own GIMP profile from being read or changed.
QProcessEnvironment privateEnvironment(const QString& home) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Without a display variable the interactive run cannot open a window, and the cancel case
    // depends on that. The server path is dropped too, so callers that need one must insert it
    // after this call; GIMP runs without it.
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "LUSTRANE_APPDATA", "LUSTRANE_SERVER_PATH"})
        env.remove(name);
    env.insert("HOME", home);
    env.insert("XDG_CONFIG_HOME", home + "/config");
    env.insert("XDG_DATA_HOME", home + "/data");
    env.insert("XDG_CACHE_HOME", home + "/cache");
    // In an AddressSanitizer build, leaks found at exit would add a report to the output and
    // change the exit code, which the set-up checks for the installer.
    env.insert("ASAN_OPTIONS", "detect_leaks=0");
    // Lets Qt programs with a user interface start although there is no display.
    env.insert("QT_QPA_PLATFORM", "offscreen");
    return env;
}

class GimpHost : public ::testing::Test {
protected:
    // The order matters: the recorder reads in8.tif, GIMP looks for plug-ins while it starts, and
    // the recorded bytes become part of GIMP's command line. So the inputs come first, then the
    // installation, then the recording, and GIMP last.
    static void SetUpTestSuite() {
        // Comes before the first return, because SetUp reads gRuns even when GIMP is not
        // installed.
        gRuns = new Runs;
        // The version in the name goes with the GIMP/2.10 profile folder checked below.
        const QString gimp = QStandardPaths::findExecutable("gimp-console-2.10");
        if (gimp.isEmpty()) {
            gRuns->skipped = "gimp-console-2.10 is not installed";
            return;
        }
        const QString home = gRuns->dir.path();
        writeInputs(home);
        QProcess install;
        install.setProcessEnvironment(privateEnvironment(home));
        install.start(LUSTRANE_CMAKE, {"-P", LUSTRANE_GIMP_INSTALL});
        ASSERT_TRUE(install.waitForFinished(60000));
        ASSERT_EQ(install.exitCode(), 0) << install.readAllStandardError().toStdString();
        // Shows that the installation went to the private XDG_CONFIG_HOME, the place where the
        // GIMP started below looks for its profile.
        ASSERT_TRUE(QFile::exists(home + "/config/GIMP/2.10/plug-ins/lustrane7/lustrane7.conf"));

        // The parameters a window's OK on Brick Wall records, as testhost records them.
        QProcess recorder;
        QProcessEnvironment env = privateEnvironment(home);
        env.insert("LUSTRANE_SERVER_PATH", LUSTRANE_PROGRAM);
        recorder.setProcessEnvironment(env);
        recorder.start(LUSTRANE_TESTHOST, {"--plugin", LUSTRANE_PLUGIN, "--in", home + "/in8.tif", "--setting",
                                           "Brick Wall", "--descriptor-out", home + "/recorded"});
        ASSERT_TRUE(recorder.waitForFinished(120000));
        QFile recorded(home + "/recorded");
        // If testhost wrote no record, the set-up ends here and GIMP is not started.
        ASSERT_TRUE(recorded.open(QIODevice::ReadOnly));

        // No interface, no brushes or other data, and no fonts, which shortens the start; the
        // cases need none of these.
        QStringList arguments = {"-i", "-d", "-f"};
        for (const QString& c : batchCommands(recorded.readAll()))
            arguments << "-b" << c;
        QProcess p;
        p.setProcessEnvironment(privateEnvironment(home));
        // The scripts name their files without a folder, so GIMP has to run inside the temporary
        // one.
        p.setWorkingDirectory(home);
        // Reports and error messages may arrive on either stream; merged, the tests can search a
        // single text.
        p.setProcessChannelMode(QProcess::MergedChannels);
        p.start(gimp, arguments);
        ASSERT_TRUE(p.waitForFinished(240000));
        gRuns->gimpExit = p.exitCode();
        gRuns->gimpOutput = QString::fromLocal8Bit(p.readAll());
    }
    static void TearDownTestSuite() {
        delete gRuns;
        gRuns = nullptr;
    }
    void SetUp() override {
        if (!gRuns->skipped.isEmpty())
            GTEST_SKIP() << gRuns->skipped.toStdString();
    }
    QString path(const QString& name) const { return gRuns->dir.path() + "/" + name; }
    const QString& output() const { return gRuns->gimpOutput; }
};

// Compares bounds and pixel size first, so that both buffers have rows of the same length, and
// then only the pixel bytes of each row. Whatever a buffer keeps between its rows has no
// influence.
bool samePixels(const VTImageBuffer& a, const VTImageBuffer& b) {
    if (a.bounds != b.bounds || a.pixelBytes != b.pixelBytes)
        return false;
    for (std::int32_t y = a.bounds.top; y < a.bounds.bottom; ++y)
        if (std::memcmp(a.pixelAddress(a.bounds.left, y), b.pixelAddress(b.bounds.left, y),
                        std::size_t(a.pixelBytes) * std::size_t(a.bounds.width())))
            return false;
    return true;
}

} // namespace

TEST_F(GimpHost, RendersEachSettingAsTestHostDoesForTheSamePixelsAndSelection) {
    // testhost for the same pixels, the selection GIMP wrote, and the same setting, all at once.
    std::vector<std::unique_ptr<QProcess>> hosts;
    // The processes are added by depth and then by setting, the order in which the checking loop
    // below counts them off with at.
    for (int depth : kDepths)
        for (int i = 0; i < 3; ++i) {
            auto p = std::make_unique<QProcess>();
            QProcessEnvironment env = privateEnvironment(gRuns->dir.path());
            // Has to follow privateEnvironment, which removes this variable.
            env.insert("LUSTRANE_SERVER_PATH", LUSTRANE_PROGRAM);
            p->setProcessEnvironment(env);
            p->start(LUSTRANE_TESTHOST, {"--plugin", LUSTRANE_PLUGIN, "--in", path(QString("in%1.tif").arg(depth)),
                                         "--mask", path(QString("mask%1.tif").arg(depth)), "--setting", kSettings[i],
                                         "--out", path(settingFile("testhost", depth, i))});
            hosts.push_back(std::move(p));
        }
    for (auto& p : hosts)
        ASSERT_TRUE(p->waitForFinished(120000));
    int at = 0;
    for (int depth : kDepths) {
        const auto input = readTiff(path(QString("in%1.tif").arg(depth)));
        const auto mask = readTiff(path(QString("mask%1.tif").arg(depth)));
        ASSERT_TRUE(input && mask) << output().toStdString();
        for (int i = 0; i < 3; ++i, ++at) {
            SCOPED_TRACE(QString("%1 bits, %2").arg(depth).arg(kSettings[i]).toStdString());
            // The line breaks on both sides tie the match to a complete line, so a longer number
            // beginning with 0 does not pass.
            EXPECT_TRUE(hosts[std::size_t(at)]->readAllStandardOutput().contains("\nresult 0\n"));
            const auto gimp = readTiff(path(settingFile("gimp", depth, i)));
            const auto reference = readTiff(path(settingFile("testhost", depth, i)));
            ASSERT_TRUE(gimp && reference) << output().toStdString();
            // Without this check, the comparison below would also pass if neither program had
            // drawn anything.
            EXPECT_FALSE(samePixels(*gimp, *input)) << "the setting changed the layer";
            EXPECT_TRUE(samePixels(*gimp, *reference)) << "GIMP's layer is testhost's, bit for bit";
            int outsideMoved = 0, partlySelected = 0;
            for (std::int32_t y = 0; y < input->bounds.bottom; ++y)
                for (std::int32_t x = 0; x < input->bounds.right; ++x) {
                    // One byte is enough at 8 bits. At 16 bits the two bytes copied replace the
                    // low half of m, which presumes a little-endian machine; the upper half is
                    // already zero.
                    std::uint32_t m = mask->pixelAddress(x, y)[0];
                    if (depth == 16)
                        std::memcpy(&m, mask->pixelAddress(x, y), 2);
                    // Full selection is 32768 and not 65535 at 16 bits, so a value of 16384 counts
                    // as half selected.
                    const std::uint32_t full = depth == 16 ? 32768u : 255u;
                    partlySelected += m > 0 && m < full;
                    // The pixels are compared only where the mask is 0, as a partly selected pixel
                    // may rightly change.
                    outsideMoved += m == 0 && std::memcmp(gimp->pixelAddress(x, y), input->pixelAddress(x, y),
                                                          std::size_t(input->pixelBytes)) != 0;
                }
            if (std::strcmp(kSettings[i], "Corona") != 0) { // Corona draws around the selection, outside it
                EXPECT_EQ(outsideMoved, 0) << "outside the selection nothing changes";
            }
            // A mask holding nothing but 0 and full would give a count of 0 here.
            EXPECT_GT(partlySelected, 40) << "the feathered selection reaches the plug-in with its partial values";
        }
    }
}

TEST_F(GimpHost, RepeatRendersTheParametersOfTheLastOKWithoutTheWindow) {
    // The script's render of the same setting over the same selection.
    const auto repeat = readTiff(path("repeat.tif"));
    // Index 0 is Brick Wall, the setting whose parameters the recorder stored; reordering
    // kSettings would break this pairing.
    const auto reference = readTiff(path(settingFile("gimp", 8, 0)));
    ASSERT_TRUE(repeat && reference) << output().toStdString();
    EXPECT_TRUE(samePixels(*repeat, *reference));
    EXPECT_EQ(output().count("No display to show the filter window on"), 1)
        << "only the cancelled run asked for the window";
}

TEST_F(GimpHost, RefusesWhatItCannotRenderAndLeavesTheImageUnchanged) {
    // These are the names given to lustrane-report. A line with dirty 0 shows both that the script
    // got past the refusal and that the image was not touched.
    for (const char* name : {"unknown", "runaway", "offlayer", "float", "indexed"})
        EXPECT_TRUE(output().contains(QString("case %1 dirty 0").arg(name))) << name << output().toStdString();
    EXPECT_EQ(output().count("Lustrane 7 has no setting named \"No Such Setting\""), 1) << output().toStdString();
    // Counted over the whole run, so the float case must give this message and the indexed case
    // must not.
    EXPECT_EQ(output().count("Lustrane 7 works on 8- and 16-bit RGB or grey images: convert the image's "
                             "precision first"),
              1)
        << output().toStdString();
    EXPECT_EQ(output().count("convert the image to RGB or grey first"), 1)
        << "an indexed image is told of its mode";
    EXPECT_TRUE(output().contains("case group dirty 0")) << output().toStdString();
    EXPECT_EQ(output().count("Lustrane 7 has no setting named \"" + QString(80, 'x') + "\u2026\""), 1)
        << "a runaway name is cut";
    // The name passed in has 500 characters, so even 81 in a row would mean that some message had
    // let more than the allowed 80 through.
    EXPECT_FALSE(output().contains(QString(81, 'x')));
    EXPECT_EQ(output().count("The selection does not touch the layer"), 1) << output().toStdString();
    EXPECT_EQ(output().count("Lustrane 7 cannot draw into a layer group"), 1) << output().toStdString();
}

// A grey layer is rendered as testhost renders a grey file: as RGB with the grey
// in all three, written back as grey.
TEST_F(GimpHost, RendersGreyLayersAsTestHostDoesAtBothDepthsWithAndWithoutAlpha) {
    std::vector<std::unique_ptr<QProcess>> hosts;
    for (const char* name : kGreyInputs) {
        auto p = std::make_unique<QProcess>();
        QProcessEnvironment env = privateEnvironment(gRuns->dir.path());
        env.insert("LUSTRANE_SERVER_PATH", LUSTRANE_PROGRAM);
        p->setProcessEnvironment(env);
        p->start(LUSTRANE_TESTHOST,
                 {"--plugin", LUSTRANE_PLUGIN, "--in", path(QString("%1.tif").arg(name)), "--setting",
                  "Brick Wall", "--out", path(QString("testhost-%1.tif").arg(name))});
        hosts.push_back(std::move(p));
    }
    for (std::size_t i = 0; i < hosts.size(); ++i) {
        const char* name = kGreyInputs[i];
        SCOPED_TRACE(name);
        ASSERT_TRUE(hosts[i]->waitForFinished(120000));
        EXPECT_TRUE(hosts[i]->readAllStandardOutput().contains("\nresult 0\n"));
        EXPECT_TRUE(output().contains(QString("case %1 dirty 1").arg(name))) << output().toStdString();
        // Read as stored in the file and not through readTiff, which gives 16-bit samples as
        // 0..32768: on that scale two different file values can become equal.
        const auto input = fileSamples(path(QString("%1.tif").arg(name)));
        const auto gimp = fileSamples(path(QString("gimp-%1.tif").arg(name)));
        const auto reference = fileSamples(path(QString("testhost-%1.tif").arg(name)));
        ASSERT_TRUE(input && gimp && reference) << output().toStdString();
        // sameSamples compares the number of channels but not the colour mode, so the mode has a
        // check of its own.
        EXPECT_EQ(gimp->info.storedFormat.mode, PixelFormat::kModeGray);
        EXPECT_FALSE(sameSamples(*gimp, *input)) << "the setting changed the layer";
        EXPECT_TRUE(sameSamples(*gimp, *reference)) << "GIMP's layer is testhost's, bit for bit";
    }
}

TEST_F(GimpHost, AnEffectThatDrawsAroundASelectionSaysSoAndLeavesA16BitLayerExactlyAsItWas) {
    EXPECT_EQ(output().count("Corona draws around a selection; this layer has none, left as it is"), 1)
        << output().toStdString();
    EXPECT_TRUE(output().contains("case corona16 dirty 0")) << output().toStdString();
    const auto input = fileSamples(path("g16.tif"));
    const auto after = fileSamples(path("gimp-corona16.tif"));
    ASSERT_TRUE(input && after) << output().toStdString();
    // The gradient holds values that 0..32768 cannot represent, so a layer that had been read and
    // written back unchanged on that scale would already differ from the file.
    EXPECT_TRUE(sameSamples(*input, *after)) << "every 16-bit sample is the file's own";
}

TEST_F(GimpHost, ACancelledWindowLeavesTheDrawableAndAddsNoUndoStep) {
    // An undo step marks a GIMP image as dirty, so the flag shows one even where the pixels are
    // the same.
    EXPECT_TRUE(output().contains("case cancel dirty 0")) << output().toStdString();
    const auto input = readTiff(path("in8.tif"));
    const auto after = readTiff(path("cancel.tif"));
    ASSERT_TRUE(input && after);
    EXPECT_TRUE(samePixels(*input, *after));
}
