/*
 * Checks the launcher's background at three levels. BackdropTest replaces the renderer with one
 * that records its calls, and so tests which requests cause a render, in what order they run, and
 * which result may show. Bitmap calls the real reading and blurring with files of many kinds, and
 * the ImageFilters tests compare pixels directly. BackdropPictures joins everything in a scene and
 * saves the results as pictures. Renders finish later than the configure call that asked for them,
 * so tests wait with settle() before they look at a picture.
 */
#include "ViewTesting.h"

#include "model/Preferences.h"
#include "platform/Bundle.h"
#include "support/Photo.h"
#include "support/TestEnvironment.h"
#include "view/Backdrop.h"
#include "view/ImageFilters.h"

#include <QBuffer>
#include <QDataStream>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QGraphicsScene>
#include <QImageReader>
#include <QMutex>
#include <QPainter>
#include <QSemaphore>
#include <QTemporaryDir>
#include <QTest>

#include <atomic>
#include <cmath>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace tessera;

namespace {

// A render that counts its calls and answers a tiny image carrying the request, and that can be
// held until the test lets it go.
class CountingRender {
public:
    // The arguments of one request as the renderer received them, after the backdrop applied its
    // limits.
    struct Call {
        QString path;
        double blur;
    };

    // The returned function keeps a pointer to this object, which must therefore outlive the
    // backdrop and its renders.
    Backdrop::Render render()
    {
        return [this](const QString& path, double blur) {
            // Waits before taking the mutex. The other way round, a held render would block
            // calls() in the test.
            if (m_held)
                m_gate.acquire();
            QMutexLocker lock(&m_mutex);
            m_calls.push_back({path, blur});
            QImage image(4, 4, QImage::Format_RGB32);
            image.fill(Qt::darkCyan);
            // Stores the blur in the image itself, so blurOf() can tell which request the shown
            // picture came from.
            image.setText("blur", QString::number(blur));
            return image;
        };
    }

    // Returns a copy made under the lock, so a test can read it while more renders run.
    std::vector<Call> calls()
    {
        QMutexLocker lock(&m_mutex);
        return m_calls;
    }
    // Renders started from now on wait for `release`.
    void hold() { m_held = true; }
    // Each permit lets one render through. Holding is never switched off again, so after hold()
    // every further render needs its own permit.
    void release(int count) { m_gate.release(count); }

private:
    QMutex m_mutex;
    std::vector<Call> m_calls;
    QSemaphore m_gate;
    // Atomic because the test sets it while a render may be reading it.
    std::atomic<bool> m_held{false};
};

// Waits by running the event loop, so queued results can arrive. False means that renders were
// still pending after ten seconds.
bool settle(Backdrop& backdrop)
{
    return QTest::qWaitFor([&] { return backdrop.pendingRenders() == 0; }, 10000);
}

// Gives "none" for a null image, which keeps "no picture yet" apart from a picture with any blur.
QString blurOf(const QImage& image)
{
    return image.isNull() ? QString("none") : image.text("blur");
}

class BackdropTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(folder.isValid());
        desktop = folder.path() + "/desktop.jpg";
        // Not an actual picture. That is enough here, since the counting renderer never opens the
        // file; only its path and time matter.
        write(desktop, "a picture");
    }

    // Returns nothing because ASSERT_TRUE leaves the function with a plain return.
    static void write(const QString& path, const QByteArray& bytes)
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }

    std::unique_ptr<Backdrop> make()
    {
        // The desktop's picture is looked up through the fixture each time the function is called,
        // so a test may set or change it after the backdrop exists.
        return std::make_unique<Backdrop>(renders.render(), [this](const QPointer<QScreen>&) { return desktopPicture; }, animator);
    }

    QTemporaryDir folder;
    QString desktop;
    // Empty by default, which stands for a desktop without a known picture.
    std::optional<QString> desktopPicture;
    CountingRender renders;
    Preferences settings;
    Animator animator{Clock::system()};
};

}

// Two equal requests in a row share one render. The shade is applied over the finished picture, so
// changing it needs no new one and shows within the call.
TEST_F(BackdropTest, TheSameRequestRendersOnceAndAShadeChangeRecoloursWithoutARender)
{
    desktopPicture = desktop;
    const auto backdrop = make();
    backdrop->configure(nullptr, settings);
    backdrop->configure(nullptr, settings);
    ASSERT_TRUE(settle(*backdrop));
    ASSERT_EQ(renders.calls().size(), 1u);
    EXPECT_EQ(renders.calls()[0].path, desktop);
    // 22 is the blur of untouched preferences.
    EXPECT_EQ(renders.calls()[0].blur, 22);
    EXPECT_EQ(blurOf(backdrop->picture()), "22");

    settings.shade = 0.5;
    backdrop->configure(nullptr, settings);
    // The middle of the three colours carries the shade as its alpha, unchanged within the limits.
    EXPECT_NEAR(backdrop->shadeColors()[1].alphaF(), 0.5, 1e-4) << "at once";
    EXPECT_EQ(backdrop->pendingRenders(), 0);
    EXPECT_EQ(renders.calls().size(), 1u);
}

TEST_F(BackdropTest, ANewModificationTimeRendersAgain)
{
    desktopPicture = desktop;
    const auto backdrop = make();
    backdrop->configure(nullptr, settings);
    ASSERT_TRUE(settle(*backdrop));
    QFile file(desktop);
    // Opened for writing because the time is set through the open file. The content stays as it
    // is.
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    // The time goes back by an hour: a different time is enough for a new render, it need not be a
    // later one.
    ASSERT_TRUE(file.setFileTime(QFileInfo(desktop).lastModified().addSecs(-3600), QFileDevice::FileModificationTime));
    file.close();
    backdrop->configure(nullptr, settings);
    ASSERT_TRUE(settle(*backdrop));
    EXPECT_EQ(renders.calls().size(), 2u);
}

// With the renderer held, three requests pile up. All three are then rendered one after another,
// but the picture may only go from nothing to the last.
TEST_F(BackdropTest, QuickRequestsAllRunInOrderAndOnlyTheLastShows)
{
    desktopPicture = desktop;
    const auto backdrop = make();
    renders.hold();
    for (const double blur : {10.0, 20.0, 30.0}) {
        settings.blur = blur;
        backdrop->configure(nullptr, settings);
    }
    EXPECT_EQ(backdrop->pendingRenders(), 3);
    renders.release(3);
    QStringList shown;
    ASSERT_TRUE(QTest::qWaitFor([&] {
        // Noted on each poll, before the check that ends the wait, so the list also holds the
        // picture present at the end. The first poll comes before any result and gives "none".
        shown.append(blurOf(backdrop->picture()));
        return backdrop->pendingRenders() == 0;
    }, 10000));
    // Repeated polls see the same picture many times; what remains is the sequence of different
    // ones.
    shown.removeDuplicates();
    EXPECT_EQ(shown, (QStringList{"none", "30"})) << "nothing older than the last request ever shows";
    const auto calls = renders.calls();
    ASSERT_EQ(calls.size(), 3u);
    EXPECT_EQ(calls[0].blur, 10);
    EXPECT_EQ(calls[1].blur, 20);
    EXPECT_EQ(calls[2].blur, 30);
}

// Covers a render that is overtaken by a setting which needs no picture. The old picture goes at
// once, and the result that arrives afterwards must not bring one back.
TEST_F(BackdropTest, TheGradientClearsAtOnceAndALateResultIsDropped)
{
    desktopPicture = desktop;
    const auto backdrop = make();
    backdrop->configure(nullptr, settings);
    ASSERT_TRUE(settle(*backdrop));
    ASSERT_FALSE(backdrop->picture().isNull());

    renders.hold();
    settings.blur = 30;
    backdrop->configure(nullptr, settings);
    EXPECT_FALSE(backdrop->picture().isNull()) << "the previous picture stays while the next one is made";
    settings.background = "gradient";
    backdrop->configure(nullptr, settings);
    EXPECT_TRUE(backdrop->picture().isNull());
    // One permit is enough: the gradient asked for nothing, so the render with blur 30 is the only
    // one waiting.
    renders.release(1);
    ASSERT_TRUE(settle(*backdrop));
    EXPECT_TRUE(backdrop->picture().isNull());
    // The two are the first picture and the dropped one.
    EXPECT_EQ(renders.calls().size(), 2u);
}

// The renderer gets a blur between 0 and 60, while the key keeps the number as it was set.
// Settings that render alike, such as -3 and 0, therefore still count as different requests.
TEST_F(BackdropTest, BlurIsLimitedForTheRenderButNotInTheKey)
{
    desktopPicture = desktop;
    const auto backdrop = make();
    struct Case {
        double blur;
        double rendered;
        const char* inKey;
    };
    // 100 is cut to 60 and -3 raised to 0. Infinity is not treated as a very large blur: like NaN,
    // it gives 0.
    const Case cases[] = {{100, 60, "/100/"}, {-3, 0, "/-3/"}, {std::nan(""), 0, "/nan/"}, {INFINITY, 0, "/inf/"}, {0.05, 0.05, "/0.05/"}};
    for (const Case& c : cases) {
        settings.blur = c.blur;
        backdrop->configure(nullptr, settings);
        ASSERT_TRUE(settle(*backdrop));
        EXPECT_EQ(renders.calls().back().blur, c.rendered) << c.blur;
        EXPECT_TRUE(backdrop->key().contains(c.inKey)) << backdrop->key().toStdString();
    }
}

TEST_F(BackdropTest, ShadeAlphasAreLimited)
{
    const auto backdrop = make();
    settings.background = "gradient";
    struct Case {
        double shade;
        std::array<float, 3> alphas;
    };
    // Values that are not finite take the lowest shade, positive infinity included, so a broken
    // setting never blacks out the picture.
    const Case cases[] = {
        {0, {0.14f, 0.06f, 0.13f}},   {1, {0.93f, 0.85f, 0.92f}},   {0.26, {0.34f, 0.26f, 0.33f}},
        {std::nan(""), {0.14f, 0.06f, 0.13f}}, {-INFINITY, {0.14f, 0.06f, 0.13f}}, {INFINITY, {0.14f, 0.06f, 0.13f}},
    };
    for (const Case& c : cases) {
        settings.shade = c.shade;
        backdrop->configure(nullptr, settings);
        for (int i = 0; i < 3; ++i) {
            const QColor colour = backdrop->shadeColors()[i];
            // The colours are stored with limited precision, hence a tolerance instead of
            // equality.
            EXPECT_NEAR(colour.alphaF(), c.alphas[i], 1e-4) << c.shade << " stop " << i;
            EXPECT_NEAR(colour.redF(), 0.016, 1e-4);
            EXPECT_NEAR(colour.greenF(), 0.038, 1e-4);
            EXPECT_NEAR(colour.blueF(), 0.085, 1e-4);
        }
    }
    EXPECT_EQ(renders.calls().size(), 0u) << "the gradient needs no render";
}

// Scaled to fill 100 × 100, the picture becomes 200 × 100 and loses 50 at each side, which is 100
// of its own pixels. The green bands are 60 wide and lie wholly in the part that is lost.
TEST_F(BackdropTest, ThePictureFillsTheBoundsInProportionAtTheDevicesRatio)
{
    // A wide picture in a square view: the middle half shows, the green outer bands are cut off.
    QImage wide(400, 200, QImage::Format_RGB32);
    {
        QPainter painter(&wide);
        painter.fillRect(0, 0, 200, 200, Qt::red);
        painter.fillRect(200, 0, 200, 200, Qt::blue);
        painter.fillRect(0, 0, 60, 200, Qt::green);
        painter.fillRect(340, 0, 60, 200, Qt::green);
    }
    desktopPicture = desktop;
    // Hands out the same image whatever is asked. The image is taken by reference and is declared
    // first, so it outlives the backdrop.
    Backdrop backdrop([&](const QString&, double) { return wide; }, [this](const QPointer<QScreen>&) { return desktopPicture; }, animator);
    backdrop.setFrame({0, 0, 100, 100});
    // Setting the frame only marks the layout as due; this carries it out, and the layer's frame
    // follows.
    animator.layoutMarked();
    EXPECT_EQ(backdrop.layerFrame(), QRectF(0, 0, 100, 100));
    // The lowest shade, so that the red and blue stay strong enough for the limits below.
    settings.shade = 0;
    backdrop.configure(nullptr, settings);
    ASSERT_TRUE(settle(backdrop));
    for (const int ratio : {1, 2}) {
        // The same 100 × 100 units with 1 or 2 pixels each. Painting must use the ratio, not the
        // pixel size.
        QImage target(QSize(100, 100) * ratio, QImage::Format_ARGB32_Premultiplied);
        target.setDevicePixelRatio(ratio);
        target.fill(Qt::black);
        QPainter painter(&target);
        backdrop.paint(&painter, nullptr, nullptr);
        painter.end();
        // One pixel in from the left and right edges at half height, where a picture scaled to fit
        // instead of to fill would show green or nothing.
        const QColor left = target.pixelColor(1, 50 * ratio), right = target.pixelColor(100 * ratio - 2, 50 * ratio);
        EXPECT_GT(left.red(), 180) << ratio;
        EXPECT_LT(left.green(), 40) << ratio;
        EXPECT_GT(right.blue(), 180) << ratio;
        EXPECT_LT(right.green(), 40) << ratio;
        // The shade darkens a little, most at the top.
        EXPECT_LT(target.pixelColor(1, 1).red(), target.pixelColor(1, 50 * ratio).red()) << ratio;
    }

    // The layers follow a new size at the next layout.
    backdrop.setFrame({0, 0, 300, 120});
    animator.layoutMarked();
    EXPECT_EQ(backdrop.layerFrame(), QRectF(0, 0, 300, 120));
}

TEST_F(BackdropTest, PicturesComeFromTheChoiceTheDesktopOrTheDefaults)
{
    const std::optional<QString> resources = Bundle::main().resourcePath(QString("Pictures"));
    ASSERT_TRUE(resources);
    const QString blue = *resources + "/Blue.svg";
    // The expected fallback depends on the machine: the system's picture where that file exists,
    // otherwise the default that ships with the program.
    const QString fallback = QFileInfo(Backdrop::kSystemPicture).isFile() ? QString(Backdrop::kSystemPicture) : *resources + "/Default.svg";
    EXPECT_TRUE(QFileInfo(blue).isFile());
    EXPECT_TRUE(QFileInfo(*resources + "/Default.svg").isFile());
    EXPECT_EQ(Backdrop::picturePath("blue", desktop), blue);
    EXPECT_EQ(Backdrop::picturePath("wallpaper", desktop), desktop);
    EXPECT_EQ(Backdrop::picturePath("gradient", desktop), desktop);
    // No desktop picture and a null path are treated alike.
    EXPECT_EQ(Backdrop::picturePath("wallpaper", std::nullopt), fallback);
    EXPECT_EQ(Backdrop::picturePath("wallpaper", QString()), fallback);

    // Our own pictures are drawn at the size limit, never beyond their own size.
    EXPECT_EQ(Backdrop::bitmap(blue, 0).size(), QSize(2560, 1440));
    // The blurred form is made smaller: 1440 × 1180 / 2560 = 663.75, rounded to 664.
    EXPECT_EQ(Backdrop::bitmap(blue, 22).size(), QSize(1180, 664));
    EXPECT_EQ(Backdrop::bitmap(*resources + "/Default.svg", 0).size(), QSize(2560, 1440));
}

namespace {

// These tests use the real reader on files in a folder of their own, which is removed together
// with the fixture.
class Bitmap : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(folder.isValid()); }

    // The ending of the name picks the file format. Returns the full path for use with
    // Backdrop::bitmap.
    QString save(const QImage& image, const QString& name)
    {
        const QString path = folder.path() + "/" + name;
        EXPECT_TRUE(image.save(path));
        return path;
    }

    QTemporaryDir folder;
    Animator animator{Clock::system()};
};

// Where a profile along the middle row, rising from dark to light, crosses `level`, between pixels.
double crossing(const QImage& image, double level)
{
    // Only a rise from left to right counts. With 100 at x = 9, 200 at x = 10 and a level of 150,
    // the result is 9.5.
    const int y = image.height() / 2;
    for (int x = 1; x < image.width(); ++x) {
        const double a = qGray(image.pixel(x - 1, y)), b = qGray(image.pixel(x, y));
        if (a < level && b >= level)
            return x - 1 + (level - a) / (b - a);
    }
    // Without a crossing the result is NaN, which carries through edgeSigma() and fails the
    // comparison there instead of passing as some width.
    return NAN;
}

// The sigma of a blurred step edge: its 16 % and 84 % points lie one sigma either side of it.
double edgeSigma(const QImage& image)
{
    return (crossing(image, 255 * 0.8413) - crossing(image, 255 * 0.1587)) / 2;
}

// Black on the left and white from the middle on, the direction that crossing() looks for. The
// white part takes the remaining width, so an odd width leaves no gap.
QImage step(QSize size)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(Qt::black);
    QPainter painter(&image);
    painter.fillRect(QRect(size.width() / 2, 0, size.width() - size.width() / 2, size.height()), Qt::white);
    return image;
}

}

// Covers the two size limits, the blur below which nothing is changed, and the width of a blurred
// edge.
TEST_F(Bitmap, BlurPicksTheSizeLimitAndTheStrength)
{
    // A long strip keeps the work small while its longer side meets each limit.
    QImage strip(5000, 100, QImage::Format_RGB32);
    {
        QPainter painter(&strip);
        QLinearGradient colours(0, 0, 5000, 100);
        colours.setColorAt(0, QColor(30, 60, 140));
        colours.setColorAt(1, QColor(230, 140, 60));
        painter.fillRect(strip.rect(), colours);
    }
    const QString large = save(strip, "strip.png");
    struct Case {
        double blur;
        QSize size;
    };
    // The limit falls from 2560 to 1180 somewhere between a blur of 2 and 2.5. The height follows
    // in proportion: 51.2 becomes 51 and 23.6 becomes 24.
    for (const Case& c : {Case{0, {2560, 51}}, Case{0.05, {2560, 51}}, Case{2, {2560, 51}}, Case{2.5, {1180, 24}}, Case{60, {1180, 24}}})
        EXPECT_EQ(Backdrop::bitmap(large, c.blur).size(), c.size) << c.blur;

    // Below 0.1 the picture comes as the reader gives it: not blurred, not saturated.
    QImageReader reader(large);
    reader.setScaledSize({2560, 51});
    // Equal pixel by pixel, so a blur of 0.05 must leave out both the blurring and the saturation.
    EXPECT_EQ(Backdrop::bitmap(large, 0.05), reader.read());
    EXPECT_NE(Backdrop::bitmap(large, 0.1), reader.read());

    // The strength follows the picture's width: sigma = width × blur / 1512. Pictures already at
    // the limit keep their size, so only the blur widens the edge.
    struct Strength {
        double blur;
        QSize size;
    };
    // Each step is exactly as wide as the limit for its blur, so no scaling softens the edge
    // before it is measured.
    for (const Strength& s : {Strength{2, {2560, 20}}, Strength{2.5, {1180, 20}}, Strength{22, {1180, 20}}, Strength{60, {1180, 20}}}) {
        const QImage image = Backdrop::bitmap(save(step(s.size), "step.png"), s.blur);
        ASSERT_EQ(image.size(), s.size);
        // A width of 1180 with a blur of 22 gives a sigma of about 17.2; 2560 with a blur of 2
        // gives about 3.4.
        const double expected = s.size.width() * s.blur / 1512;
        EXPECT_NEAR(edgeSigma(image), expected, expected * 0.1) << s.blur;
    }
}

TEST_F(Bitmap, TheOrientationIsApplied)
{
    // A JPEG whose orientation tag turns it a quarter: stored landscape, shown portrait.
    QImage image(300, 100, QImage::Format_RGB32);
    image.fill(Qt::red);
    QByteArray jpeg;
    {
        // The block closes the buffer before the bytes are changed below.
        QBuffer buffer(&jpeg);
        buffer.open(QIODevice::WriteOnly);
        ASSERT_TRUE(image.save(&buffer, "JPEG"));
    }
    // An Exif segment right after the start marker, holding only the orientation: 6, a quarter turn clockwise.
    jpeg.insert(2, QByteArray::fromHex("ffe10022" "457869660000" "4d4d002a00000008" "0001" "011200030000000100060000" "00000000"));
    const QString path = folder.path() + "/turned.jpg";
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(jpeg);
    }
    QImageReader plain(path);
    // Without the automatic turn the reader reports the stored size, which proves that the
    // portrait size below comes from the tag.
    plain.setAutoTransform(false);
    ASSERT_EQ(plain.size(), QSize(300, 100)) << "stored as drawn";
    EXPECT_EQ(Backdrop::bitmap(path, 0).size(), QSize(100, 300));
    // Checked with a blur as well, as the turn must also survive the way through the filter.
    EXPECT_EQ(Backdrop::bitmap(path, 22).size(), QSize(100, 300));
}

// File names often lie about their format. The cases cover right, wrong, unknown and absent
// endings, and each must decode.
TEST_F(Bitmap, APictureIsReadByItsContentWhateverItsName)
{
    QImage picture(40, 30, QImage::Format_RGB32);
    picture.fill(Qt::red);
    const struct {
        const char* name;
        const char* format;
    } cases[] = {{"right.png", "PNG"}, {"right.jpg", "JPEG"}, {"UPPER.PNG", "PNG"}, {"wrong.jpg", "PNG"},
                 {"wrong.png", "JPEG"}, {"unknown.xyz", "PNG"}, {"none", "JPEG"}};
    for (const auto& c : cases) {
        const QString path = folder.path() + "/" + c.name;
        // Naming the format overrides the ending, which is how a PNG comes to be called wrong.jpg.
        ASSERT_TRUE(picture.save(path, c.format)) << c.name;
        EXPECT_EQ(Backdrop::bitmap(path, 0).size(), QSize(40, 30)) << c.name;
    }
}

// The desktop names the file, so it can be anything. Each of these must give a null image within a
// bounded time, as a read that never returns would hold up the renders behind it.
TEST_F(Bitmap, WhatCannotBeReadAsAPictureGivesNoImageAndHangsNothing)
{
    const QString dir = folder.path();
    // Opening a pipe for reading waits until someone writes to it, and here nobody does.
    ASSERT_EQ(::mkfifo(QFile::encodeName(dir + "/pipe").constData(), 0600), 0);
    QDir(dir).mkdir("folder");
    {
        QFile file(dir + "/huge.jpg");
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // One byte over the limit, the smallest size that has to be refused.
        ASSERT_TRUE(file.resize(Backdrop::kPictureFileLimit + 1)) << "sparse, so it costs no disk";
    }
    {
        // An ISO media file of the HEIF brand, which no reader here decodes.
        QFile file(dir + "/picture.heic");
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QByteArray::fromHex("00000018667479706865696300000000686569636d696631") + QByteArray(512, '\0'));
    }
    {
        // A bitmap whose header claims 10000 × 10000 pixels (400 MB): beyond Qt's allocation
        // limit, so the read fails instead of taking the memory.
        QFile file(dir + "/enormous.bmp");
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        QDataStream out(&file);
        out.setByteOrder(QDataStream::LittleEndian);
        out.writeRawData("BM", 2);
        // The file header: its size, a reserved field, and the offset of the pixels, 54 = 14 + 40
        // bytes for the two headers.
        out << quint32(54 + 4096) << quint32(0) << quint32(54);
        // The information header: its own length of 40, width, height, one plane and 24 bits per
        // pixel, without compression.
        out << quint32(40) << qint32(10000) << qint32(10000) << quint16(1) << quint16(24) << quint32(0) << quint32(0)
            << qint32(2835) << qint32(2835) << quint32(0) << quint32(0);
        out.writeRawData(QByteArray(4096, '\x7f').constData(), 4096);
        // Puts the bytes on disk before the probe opens the file.
        file.close();
        QImageReader probe(dir + "/enormous.bmp");
        // The header itself must be readable. Otherwise the null image below could come from a
        // broken file and not from the size.
        ASSERT_EQ(probe.size(), QSize(10000, 10000));
    }
    // A link to the pipe, so that a check which looks at the link and not at its target would be
    // caught.
    QFile::link(dir + "/pipe", dir + "/pipe-link");

    for (const char* name : {"pipe", "pipe-link", "folder", "missing", "huge.jpg", "picture.heic", "enormous.bmp"}) {
        // Once without and once with blur, since the two take different size limits.
        for (const double blur : {0.0, 22.0}) {
            QElapsedTimer timer;
            timer.start();
            EXPECT_TRUE(Backdrop::bitmap(dir + "/" + name, blur).isNull()) << name;
            EXPECT_LT(timer.elapsed(), 3000) << name;
        }
    }
    // A device that can be read without end, so its content must never be read until it stops.
    EXPECT_TRUE(Backdrop::bitmap("/dev/zero", 22).isNull());
    EXPECT_TRUE(Backdrop::bitmap(QString(), 22).isNull());

    // A linked picture is followed, as desktops install theirs.
    const QString picture = save(test::photo({64, 36}), "photo.png");
    QFile::link(picture, dir + "/photo-link");
    EXPECT_EQ(Backdrop::bitmap(dir + "/photo-link", 0).size(), QSize(64, 36));
}

// Runs the real renderer behind a backdrop. A render stuck on the pipe would keep the second
// request waiting for ever, so the photo appearing shows that the queue moved on.
TEST_F(Bitmap, APipeAsTheDesktopPictureShowsTheFallbackAndTheQueueGoesOn)
{
    const QString pipe = folder.path() + "/pipe";
    ASSERT_EQ(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    const QString picture = save(test::photo({320, 180}), "photo.jpg");
    // Captured by reference below, so assigning to it later changes what the desktop reports.
    std::optional<QString> desktop = pipe;
    Backdrop backdrop(&Backdrop::bitmap, [&](const QPointer<QScreen>&) { return desktop; }, animator);
    Preferences settings;
    backdrop.configure(nullptr, settings);
    ASSERT_TRUE(settle(backdrop));
    EXPECT_TRUE(backdrop.picture().isNull());
    desktop = picture;
    backdrop.configure(nullptr, settings);
    ASSERT_TRUE(settle(backdrop));
    EXPECT_EQ(backdrop.picture().size(), QSize(320, 180));
}

// The mean of equal pixels is that same pixel, so blurring must change nothing at all. Near an
// edge this holds only if whatever lies outside does not count as black or transparent.
TEST(ImageFilters, AFlatImageStaysFlatToItsEdges)
{
    // The last colour is half transparent, so the alpha channel goes through the filter too.
    for (const QColor colour : {QColor(90, 140, 200), QColor(0, 0, 0), QColor(255, 255, 255), QColor(128, 128, 128), QColor(40, 80, 120, 128)}) {
        // A single pixel and a strip three pixels wide are far smaller than the reach of the
        // larger blurs.
        for (const QSize size : {QSize(90, 60), QSize(1, 1), QSize(3, 200)}) {
            QImage image(size, QImage::Format_ARGB32_Premultiplied);
            image.fill(colour);
            // Blurred and saturated in one sweep, a flat picture is the saturated picture.
            const QImage saturated = ImageFilters::saturated(image, 1.16);
            for (const double sigma : {0.5, 4.0, 17.2, 46.8}) {
                SCOPED_TRACE(colour.name(QColor::HexArgb).toStdString() + " " + std::to_string(size.width()) + " sigma " + std::to_string(sigma));
                const QImage blurred = ImageFilters::gaussian(image, sigma);
                // The third argument is the saturation, applied together with the blur.
                const QImage both = ImageFilters::gaussian(image, sigma, 1.16);
                ASSERT_EQ(blurred.size(), image.size());
                // Collected over the whole image, so a failure is reported once per combination
                // and not once per pixel.
                bool flat = true, same = true;
                for (int y = 0; y < image.height(); ++y)
                    for (int x = 0; x < image.width(); ++x) {
                        flat = flat && blurred.pixel(x, y) == image.pixel(x, y);
                        same = same && both.pixel(x, y) == saturated.pixel(x, y);
                    }
                EXPECT_TRUE(flat);
                EXPECT_TRUE(same);
            }
        }
    }
}

// A blur spreads light without adding or losing any. The photo allows a small difference, up to
// 1.5 of 255 levels, for rounding and for what happens at the edges.
TEST(ImageFilters, MeanBrightnessIsKept)
{
    const QImage image = test::photo({600, 340});
    const auto mean = [](const QImage& picture) {
        double sum = 0;
        for (int y = 0; y < picture.height(); ++y)
            for (int x = 0; x < picture.width(); ++x)
                sum += qGray(picture.pixel(x, y));
        return sum / (picture.width() * picture.height());
    };
    for (const double sigma : {2.0, 10.0, 30.0})
        EXPECT_NEAR(mean(ImageFilters::gaussian(image, sigma)), mean(image), 1.5) << sigma;
}

TEST(ImageFilters, SaturationRaisesChromaAndKeepsGreysGrey)
{
    // One row, long enough for both the four-pixel steps and the pixels left over.
    const QColor colours[] = {QColor(128, 128, 128), QColor(0, 0, 0), QColor(255, 255, 255), QColor(200, 100, 50),
                              QColor(40, 90, 200), QColor(120, 140, 110), QColor(17, 17, 17)};
    // Seven pixels make one step of four and three left over.
    QImage image(std::size(colours), 1, QImage::Format_RGB32);
    for (int x = 0; x < image.width(); ++x)
        image.setPixelColor(x, 0, colours[x]);
    const QImage saturated = ImageFilters::saturated(image, 1.16);
    // The distance between the strongest and the weakest channel: 0 for a grey, 150 for (200, 100,
    // 50).
    const auto chroma = [](const QColor& c) { return std::max({c.red(), c.green(), c.blue()}) - std::min({c.red(), c.green(), c.blue()}); };
    // The Rec. 709 weights, which add up to 1; (200, 100, 50) gives about 117.7.
    const auto luma = [](const QColor& c) { return 0.2126 * c.red() + 0.7152 * c.green() + 0.0722 * c.blue(); };
    for (int x = 0; x < image.width(); ++x) {
        const QColor colour = colours[x];
        const QColor out = saturated.pixelColor(x, 0);
        SCOPED_TRACE(colour.name().toStdString());
        if (chroma(colour) == 0) {
            // Greys must come back exactly, since even one level of difference between channels
            // would tint them.
            EXPECT_EQ(out, colour);
        } else {
            EXPECT_GT(chroma(out), chroma(colour));
            // Channels are whole numbers, so the brightness can shift slightly by rounding.
            EXPECT_NEAR(luma(out), luma(colour), 1.5);
        }
    }
}

namespace {

// Renders through the real code and a scene. The pictures go to the shared output folder and stay
// there, while the photo they start from goes away with the temporary one.
class BackdropPictures : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(folder.isValid());
        output = test::outputFolder() + "/view";
        QDir().mkpath(output);
        photoPath = folder.path() + "/photo.jpg";
        ASSERT_TRUE(test::photo({2560, 1440}).save(photoPath, "JPEG", 92));
    }

    // The backdrop at 1920 × 1080 over the photo, as the launcher would show it.
    QImage shoot(const QString& name, const Preferences& settings)
    {
        QGraphicsScene scene;
        scene.setSceneRect(0, 0, 1920, 1080);
        auto* backdrop = new Backdrop(&Backdrop::bitmap, [this](const QPointer<QScreen>&) { return std::optional(photoPath); }, animator);
        // The scene takes ownership and deletes the backdrop when this function returns.
        scene.addItem(backdrop);
        backdrop->setFrame(scene.sceneRect());
        backdrop->configure(nullptr, settings);
        // The picture has to have arrived before the scene is drawn, or the fallback would be
        // saved in its place.
        EXPECT_TRUE(settle(*backdrop));
        animator.layoutMarked();
        QImage image(1920, 1080, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::black);
        QPainter painter(&image);
        // Source and target have the same size, so the scene is drawn without scaling.
        scene.render(&painter, QRectF(0, 0, 1920, 1080), scene.sceneRect());
        painter.end();
        const QString path = output + "/backdrop-" + name + ".png";
        EXPECT_TRUE(image.save(path)) << path.toStdString();
        return image;
    }

    QTemporaryDir folder;
    QString output;
    QString photoPath;
    Animator animator{Clock::system()};
};

// Looks at every seventh pixel in both directions, which is plenty for a mean and much faster than
// the full 1920 × 1080.
double meanLightness(const QImage& image)
{
    double sum = 0;
    int count = 0;
    for (int y = 0; y < image.height(); y += 7)
        for (int x = 0; x < image.width(); x += 7, ++count)
            sum += qGray(image.pixel(x, y));
    return sum / count;
}

// How much neighbouring pixels differ: sharp pictures differ much, blurred ones little.
double detail(const QImage& image)
{
    double sum = 0;
    int count = 0;
    // Starts at x = 1 because each sample is compared with its left neighbour.
    for (int y = 0; y < image.height(); y += 5)
        for (int x = 1; x < image.width(); x += 5, ++count)
            sum += std::abs(qGray(image.pixel(x, y)) - qGray(image.pixel(x - 1, y)));
    return sum / count;
}

}

TEST_F(BackdropPictures, BlurShadeAndTheChoices)
{
    Preferences settings;
    // Larger than any measured value, so the first picture always passes and each later one must
    // be less sharp than the one before.
    double previousDetail = INFINITY;
    for (const double blur : {0.0, 22.0, 60.0}) {
        settings.blur = blur;
        const QImage image = shoot(QString("photo-blur-%1").arg(blur), settings);
        const double sharpness = detail(image);
        EXPECT_LT(sharpness, previousDetail) << blur;
        previousDetail = sharpness;
    }
    settings.blur = 22;
    // 0.06 and 0.85 are the ends of the range the shade is kept in, which gives the greatest
    // difference in brightness.
    settings.shade = 0.06;
    const double light = meanLightness(shoot("shade-0.06", settings));
    settings.shade = 0.85;
    const double dark = meanLightness(shoot("shade-0.85", settings));
    EXPECT_GT(light, dark + 40);

    // Back to a moderate shade, so the colours under it can be compared.
    settings.shade = 0.26;
    settings.background = "blue";
    const QImage blue = shoot("blue", settings);
    const QColor middle = blue.pixelColor(960, 540);
    // The photo is still the desktop's picture; a blue middle shows that the chosen picture took
    // its place.
    EXPECT_GT(middle.blue(), middle.red());

    settings.background = "gradient";
    const QImage gradient = shoot("gradient", settings);
    // The fallback runs from near the top left to near the bottom right, under the shade.
    EXPECT_GT(gradient.pixelColor(10, 100).blue(), gradient.pixelColor(1900, 1000).blue());
}
