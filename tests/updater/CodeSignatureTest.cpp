/*
 * Signs small bundles and disk images with the release tool and throwaway keys, spoils some of
 * them, and checks what CodeSignature and the assessment tool say. The path through the bundle
 * table is makeBundle, a change, signBundle, another change, then verify: the first change is
 * covered by the signature, the second breaks it. One set of signers serves the whole suite, while
 * each test builds its files in a temporary folder of its own.
 */
#include "SigningFixture.h"

#include "updater/CodeSignature.h"

#include "support/QtPrinting.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <sys/stat.h>

using namespace tessera;
using tessera::test::SigningFixture;

namespace {

// The team stands in the signers' leaf certificates and in the information of the running
// application, and a bundle is valid only if the two agree.
const QString kTeam = QStringLiteral("B7RV4LT3SS");
const QString kReleaseTool = QStringLiteral(TESSERA_RELEASE_TOOL);
const QString kSpctlTool = QStringLiteral(TESSERA_SPCTL_TOOL);

void write(const QString& path, const QByteArray& content, QFile::Permissions permissions = {})
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    // ASSERT_TRUE leaves only this function: the caller goes on, with the test marked as failed.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate)) << path.toStdString();
    file.write(content);
    file.close();
    // Without permissions given, a new file keeps its default mode and an existing one its old
    // mode. The row with the changed file relies on this: the executable flag stays and the
    // content alone differs.
    if (permissions)
        file.setPermissions(permissions);
}

void link(const QString& path, const char* target)
{
    // The target is stored as written, whether or not it exists, which the outward and escaping
    // links need. The folder that holds the link must already be there.
    std::filesystem::create_directory_symlink(target, path.toStdString());
}

// Runs a tool; the release tool's complaints are shown, the assessment tool's verdicts are not.
int run(const QString& program, const QStringList& arguments)
{
    QProcess process;
    if (program == kReleaseTool)
        process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process.start(program, arguments);
    // -1 stands for a tool that did not start, did not finish in 30 seconds or did not exit
    // normally, and so matches none of the exit codes the tests expect.
    if (!process.waitForFinished(30000) || process.exitStatus() != QProcess::NormalExit)
        return -1;
    return process.exitCode();
}

// The signers of the table, each a key and chain in a folder of its own, and the two anchors.
class Signers {
public:
    Signers()
    {
        // Both anchors carry the same name, so telling them apart takes more than comparing names.
        const auto release = SigningFixture::anchor(QStringLiteral("Tessera Release Root"));
        const auto other = SigningFixture::anchor(QStringLiteral("Tessera Release Root"));
        m_anchors = SigningFixture::pem(release);
        m_otherAnchors = SigningFixture::pem(other);
        // Each spoilt chain differs from the good one in one point. The three flags are, in order,
        // the intermediate marker, the leaf marker and the code-signing usage, as the names of the
        // rows that clear them show.
        const std::pair<const char*, SigningFixture::Chain> chains[] = {
            {"good", SigningFixture::releaseChain(release, kTeam, {})},
            {"other anchor", SigningFixture::releaseChain(other, kTeam, {})},
            {"no intermediate marker", SigningFixture::releaseChain(release, kTeam, {false, true, true})},
            {"no leaf marker", SigningFixture::releaseChain(release, kTeam, {true, false, true})},
            {"no codeSigning", SigningFixture::releaseChain(release, kTeam, {true, true, false})},
            {"other team", SigningFixture::releaseChain(release, QStringLiteral("Q4ZK2W9XPE"), {})},
        };
        for (const auto& [name, chain] : chains)
            SigningFixture::writeSigner(folder(name), chain);
    }

    QString folder(const char* name) const { return m_folder.filePath(QString::fromLatin1(name)); }
    // Gives the arguments that make the release tool sign as this signer. The file names have to
    // be those writeSigner leaves in the folder.
    QStringList identity(const char* name) const
    {
        return {QStringLiteral("--key"), folder(name) + QStringLiteral("/key.pem"), QStringLiteral("--chain"),
                folder(name) + QStringLiteral("/chain.pem")};
    }
    const QByteArray& anchors() const { return m_anchors; }
    const QByteArray& otherAnchors() const { return m_otherAnchors; }

private:
    QTemporaryDir m_folder;
    QByteArray m_anchors;
    QByteArray m_otherAnchors;
};

class CodeSignatureTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { s_signers = new Signers; }
    static void TearDownTestSuite()
    {
        // Takes the temporary folder with the keys away as well.
        delete s_signers;
        s_signers = nullptr;
    }

    // A small application bundle: information list, executable, resources, an inward link and an
    // empty folder.
    QString makeBundle(const QString& name = QStringLiteral("Tessera.app"))
    {
        // The name may hold a folder, as in good/Tessera.app, which lets one test keep several
        // bundles side by side.
        const QString bundle = m_folder.filePath(name);
        write(bundle + QStringLiteral("/Contents/Info.plist"), "<plist><dict/></plist>\n");
        write(bundle + QStringLiteral("/Contents/MacOS/Tessera"), "#!/bin/sh\nexit 0\n",
              QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        write(bundle + QStringLiteral("/Contents/Resources/en.lproj/Localizable.strings"), "\"done\" = \"Done\";\n");
        write(bundle + QStringLiteral("/Contents/Resources/release-anchors.pem"), {});
        link(bundle + QStringLiteral("/Contents/Resources/English.lproj"), "en.lproj");
        QDir().mkpath(bundle + QStringLiteral("/Contents/Frameworks"));
        return bundle;
    }

    int signBundle(const QString& bundle, const char* signer)
    {
        return run(kReleaseTool, QStringList{QStringLiteral("sign-bundle")} + s_signers->identity(signer)
                                     + QStringList{QStringLiteral("--identifier"), QStringLiteral("com.brenvale.tessera"), bundle});
    }

    QString makeImage(const char* signer)
    {
        const QString bundle = makeBundle(QStringLiteral("%1/Tessera.app").arg(QLatin1String(signer)));
        // The bundle inside is signed by "good" whatever the signer of the image, so a refused
        // image is refused for its own signature.
        EXPECT_EQ(signBundle(bundle, "good"), 0);
        const QString image = m_folder.filePath(QStringLiteral("%1.dmg").arg(QLatin1String(signer)));
        EXPECT_EQ(run(kReleaseTool, QStringList{QStringLiteral("image")} + s_signers->identity(signer) + QStringList{bundle, image}), 0);
        return image;
    }

    static QVariantMap information(const QVariant& team)
    {
        QVariantMap values{{QStringLiteral("CFBundleIdentifier"), QStringLiteral("com.brenvale.tessera")}};
        // An invalid variant leaves the key out, which is a different case from a value of the
        // wrong kind.
        if (team.isValid())
            values.insert(QStringLiteral("TesseraUpdateTeam"), team);
        return values;
    }

    static Signers* s_signers;
    QTemporaryDir m_folder;
};

Signers* CodeSignatureTest::s_signers = nullptr;

using Change = std::function<void(const QString& bundle)>;

// For rows without a change: calling an empty std::function would throw.
void nothing(const QString&) {}

}

TEST_F(CodeSignatureTest, BundleTable)
{
    struct Case {
        const char* name;
        const char* signer;
        Change before; // applied before signing
        Change after;  // applied after signing
        QVariant team;
        bool valid;
    } cases[] = {
        {"good", "good", nothing, nothing, kTeam, true},
        {"other anchor", "other anchor", nothing, nothing, kTeam, false},
        {"intermediate marker missing", "no intermediate marker", nothing, nothing, kTeam, false},
        {"leaf marker missing", "no leaf marker", nothing, nothing, kTeam, false},
        {"other team", "other team", nothing, nothing, kTeam, false},
        {"no codeSigning usage", "no codeSigning", nothing, nothing, kTeam, false},
        {"file changed", "good", nothing, [](const QString& b) { write(b + "/Contents/MacOS/Tessera", "#!/bin/sh\nexit 1\n"); }, kTeam, false},
        {"file added", "good", nothing, [](const QString& b) { write(b + "/Contents/Resources/extra.txt", "x"); }, kTeam, false},
        {"file removed", "good", nothing, [](const QString& b) { QFile::remove(b + "/Contents/Resources/en.lproj/Localizable.strings"); }, kTeam, false},
        {"folder added", "good", nothing, [](const QString& b) { QDir().mkpath(b + "/Contents/PlugIns"); }, kTeam, false},
        {"executable flag dropped", "good", nothing, [](const QString& b) { QFile::setPermissions(b + "/Contents/MacOS/Tessera", QFile::ReadOwner | QFile::WriteOwner); }, kTeam, false},
        {"link retargeted", "good", nothing, [](const QString& b) {
             QFile::remove(b + "/Contents/Resources/English.lproj");
             // Leads to the same folder as before by another text: the signature covers the text
             // of the link and not just where it ends.
             link(b + "/Contents/Resources/English.lproj", "../Resources/en.lproj");
         }, kTeam, false},
        {"FIFO added", "good", nothing, [](const QString& b) { mkfifo(QFile::encodeName(b + "/Contents/pipe").constData(), 0600); }, kTeam, false},
        {"outward link", "good", [](const QString& b) { link(b + "/Contents/Resources/outside", "../../../etc"); }, nothing, kTeam, false},
        {"absolute link", "good", [](const QString& b) { link(b + "/Contents/Resources/passwd", "/etc/passwd"); }, nothing, kTeam, false},
        {"escape through a link", "good", [](const QString& b) {
             link(b + "/Contents/up", "..");
             // The step through "up" lands at the bundle's root, so the ".." after it leaves the
             // bundle.
             link(b + "/Contents/Resources/sneak", "../up/../x");
         }, nothing, kTeam, false},
        {"CodeResources edited", "good", nothing, [](const QString& b) {
             QFile file(b + "/Contents/_CodeSignature/CodeResources");
             file.open(QIODevice::ReadOnly);
             // One letter changes, a to b, so the file keeps its length and form and differs from
             // what was signed in content alone.
             const QByteArray text = file.readAll().replace("com.brenvale.tessera", "com.brenvale.tesserb");
             file.close();
             write(file.fileName(), text);
         }, kTeam, false},
        {"signature removed", "good", nothing, [](const QString& b) { QFile::remove(b + "/Contents/_CodeSignature/CodeSignature"); }, kTeam, false},
        {"Contents is a link", "good", nothing, [](const QString& b) {
             // Every file can still be reached under its old path, but now through a link.
             QDir(b).rename(QStringLiteral("Contents"), QStringLiteral("Real"));
             link(b + "/Contents", "Real");
         }, kTeam, false},
        {"running team missing", "good", nothing, nothing, QVariant(), false},
        {"running team of nine characters", "good", nothing, nothing, QStringLiteral("B7RV4LT3S"), false},
        {"running team in lower case", "good", nothing, nothing, QStringLiteral("b7rv4lt3ss"), false},
        {"running team not text", "good", nothing, nothing, QVariant(1234567890), false},
    };
    const CodeSignature signature(s_signers->anchors());
    // With no anchor read, the rows expected to be refused would pass for the wrong reason.
    ASSERT_EQ(signature.anchorCount(), 1);
    for (const Case& row : cases) {
        const QString bundle = makeBundle(QStringLiteral("%1/Tessera.app").arg(QLatin1String(row.name)));
        row.before(bundle);
        // Spoilt signers must sign without complaint too: judging them is left to verify(), and a
        // failed signing would say nothing about it.
        ASSERT_EQ(signBundle(bundle, row.signer), 0) << row.name;
        row.after(bundle);
        // The last four rows leave the bundle good and vary only the running application's team:
        // missing, nine characters long, in lower case, or a number.
        const auto result = signature.verify(bundle, CodeKind::application, information(row.team));
        EXPECT_EQ(result.ok(), row.valid) << row.name;
        if (!result.ok()) {
            EXPECT_TRUE(result.error().is(UpdateError::invalidPackage)) << row.name;
        }
    }
}

// The counterpart of BundleTable: with the clause of its spoilt point left out, the same signer
// passes, so that clause alone is what it fails. For "other team" the requirement keeps the anchor
// and both markers but has no subject.OU. checkValidity serves here because it takes the
// requirement from the caller.
TEST_F(CodeSignatureTest, SpoiltSignersFailOnlyTheirClause)
{
    const QString anchor = QStringLiteral("anchor apple generic");
    const QString middle = QStringLiteral(" and certificate 1[field.1.2.840.113635.100.6.2.6] exists");
    const QString leaf = QStringLiteral(" and certificate leaf[field.1.2.840.113635.100.6.1.13] exists");
    const QString team = QStringLiteral(" and certificate leaf[subject.OU] = \"B7RV4LT3SS\"");
    struct Case {
        const char* signer;
        QString requirement;
    } cases[] = {
        {"no intermediate marker", anchor + leaf + team},
        {"no leaf marker", anchor + middle + team},
        {"other team", anchor + middle + leaf},
    };
    const CodeSignature signature(s_signers->anchors());
    for (const Case& row : cases) {
        const QString bundle = makeBundle(QStringLiteral("%1/Tessera.app").arg(QLatin1String(row.signer)));
        ASSERT_EQ(signBundle(bundle, row.signer), 0);
        const auto requirement = CodeRequirement::compile(row.requirement);
        ASSERT_TRUE(requirement) << row.signer;
        EXPECT_TRUE(signature.checkValidity(*StaticCode::open(bundle), CodeSignature::kApplicationFlags, *requirement)) << row.signer;
    }
}

TEST_F(CodeSignatureTest, RequirementsAndFlags)
{
    const QString bundle = makeBundle();
    ASSERT_EQ(signBundle(bundle, "good"), 0);
    write(bundle + QStringLiteral("/Contents/Resources/extra.txt"), "added after signing");
    // One opened code serves all rows, as nothing in this bundle changes between them.
    const auto code = StaticCode::open(bundle);
    ASSERT_TRUE(code);
    const CodeSignature signature(s_signers->anchors());
    struct Case {
        const char* requirement;
        unsigned flags;
        bool valid;
    } cases[] = {
        // Without strict validation an unlisted file is tolerated; every listed one still counts.
        {"anchor apple generic", 0, true},
        {"anchor apple generic", CodeSignature::kApplicationFlags, false},
        {"identifier \"com.brenvale.tessera\"", 0, true},
        {"identifier \"com.brenvale.other\"", 0, false},
        {"certificate leaf[subject.OU] = \"Q4ZK2W9XPE\"", 0, false},
        {"anchor apple generic or identifier \"com.brenvale.tessera\"", 0, false},
        {"anchor apple generic", 2, false},
    };
    for (const Case& row : cases) {
        const auto requirement = CodeRequirement::compile(QString::fromLatin1(row.requirement));
        // A text that does not compile counts as refused as well: the row with "or" ends here,
        // before checkValidity is called.
        EXPECT_EQ(requirement && signature.checkValidity(*code, row.flags, *requirement), row.valid) << row.requirement << " / " << row.flags;
    }
    // No anchors, no valid signature.
    const QString clean = makeBundle(QStringLiteral("clean/Tessera.app"));
    // A second bundle is needed, since the extra file makes the first one fail under strict
    // validation.
    ASSERT_EQ(signBundle(clean, "good"), 0);
    EXPECT_TRUE(signature.verify(clean, CodeKind::application, information(kTeam)).ok());
    EXPECT_FALSE(CodeSignature(QByteArray()).verify(clean, CodeKind::application, information(kTeam)).ok());
    EXPECT_FALSE(CodeSignature(s_signers->otherAnchors()).verify(clean, CodeKind::application, information(kTeam)).ok());
    EXPECT_FALSE(signature.verify(clean, CodeKind::diskImage, information(kTeam)).ok());
}

TEST_F(CodeSignatureTest, ImageTable)
{
    const QString good = makeImage("good");
    auto damaged = [&](const char* name, qint64 offsetFromEnd) {
        QFile source(good);
        source.open(QIODevice::ReadOnly);
        QByteArray bytes = source.readAll();
        // The offset counts back from the end and must lie between 1 and the size. Flipping the
        // lowest bit is sure to change the byte. Offset 3 hits the third byte from the end, while
        // size - 10 gives the index size - (size - 10) = 10, near the start.
        bytes[bytes.size() - offsetFromEnd] = char(bytes[bytes.size() - offsetFromEnd] ^ 0x01);
        const QString path = m_folder.filePath(QString::fromLatin1(name));
        write(path, bytes);
        return path;
    };
    QFile goodFile(good);
    const qint64 size = goodFile.size();
    struct Case {
        const char* name;
        QString image;
        bool valid;
    } cases[] = {
        {"good", good, true},
        {"other anchor", makeImage("other anchor"), false},
        {"leaf marker missing", makeImage("no leaf marker"), false},
        {"other team", makeImage("other team"), false},
        {"payload byte changed", damaged("payload.dmg", size - 10), false},
        {"footer changed", damaged("footer.dmg", 3), false},
    };
    const CodeSignature signature(s_signers->anchors());
    for (const Case& row : cases) {
        const auto result = signature.verify(row.image, CodeKind::diskImage, information(kTeam));
        EXPECT_EQ(result.ok(), row.valid) << row.name;
    }
    EXPECT_FALSE(signature.verify(good, CodeKind::application, information(kTeam)).ok());
    const auto identifier = CodeRequirement::compile(u"identifier \"com.brenvale.tessera\"");
    ASSERT_TRUE(identifier);
    // The application inside was signed with this identifier, but the image itself does not meet
    // the clause. This is in keeping with the requirement for disk images, which leaves the
    // identifier out.
    EXPECT_FALSE(signature.checkValidity(*StaticCode::open(good), 0, *identifier));
    const QString linked = m_folder.filePath(QStringLiteral("linked.dmg"));
    QFile::link(good, linked);
    // The target is the good image, so the refusal is for the link.
    EXPECT_FALSE(signature.verify(linked, CodeKind::diskImage, information(kTeam)).ok());
}

TEST_F(CodeSignatureTest, AssessmentToolUsesItsOwnBundlesAnchors)
{
    // The layout matters: the copy takes its anchors from Contents/Resources of the bundle it lies
    // in, as the different answers of the copy and the built tool show.
    const QString tool = m_folder.filePath(QStringLiteral("Tool.app/Contents/MacOS/tessera-spctl"));
    QDir().mkpath(QFileInfo(tool).path());
    ASSERT_TRUE(QFile::copy(kSpctlTool, tool));
    write(m_folder.filePath(QStringLiteral("Tool.app/Contents/Resources/release-anchors.pem")), s_signers->anchors());
    const QString good = makeImage("good");
    const QString other = makeImage("other anchor");
    const QString unmarked = makeImage("no leaf marker");
    // Exit code 0 is an accepted image, 3 a refused one and 2, further down, a wrong command line.
    auto assess = [](const QString& program, const QString& image) {
        return run(program, {QStringLiteral("-a"), QStringLiteral("-t"), QStringLiteral("open"), QStringLiteral("--context"),
                             QStringLiteral("context:primary-signature"), image});
    };
    EXPECT_EQ(assess(tool, good), 0);
    EXPECT_EQ(assess(tool, other), 3);
    EXPECT_EQ(assess(tool, unmarked), 3);
    // The built bundle has no release anchors yet, so it accepts nothing.
    EXPECT_EQ(assess(kSpctlTool, good), 3);
    // No arguments, no context, another type, and two images. Tool and image are the pair accepted
    // above, so the arguments alone lead to 2.
    const QStringList wrong[] = {
        {},
        {QStringLiteral("-a"), QStringLiteral("-t"), QStringLiteral("open"), good},
        {QStringLiteral("-a"), QStringLiteral("-t"), QStringLiteral("execute"), QStringLiteral("--context"), QStringLiteral("context:primary-signature"), good},
        {QStringLiteral("-a"), QStringLiteral("-t"), QStringLiteral("open"), QStringLiteral("--context"), QStringLiteral("context:primary-signature"), good, good},
    };
    for (const QStringList& arguments : wrong)
        EXPECT_EQ(run(tool, arguments), 2) << arguments.join(u' ').toStdString();
}
