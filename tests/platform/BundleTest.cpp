/*
 * Checks how an application bundle is found and read. One group of tests finds the program's own
 * bundle, first for the running test program and then for made-up executables in a temporary tree.
 * The other builds small bundles on disk and asks for their paths, their Info.plist values and
 * their resources. Names that would lead out of the Resources folder, and information files that
 * are not plain readable XML, must give nothing.
 */
#include "platform/Bundle.h"
#include "platform/PropertyList.h"

#include "support/TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using tessera::Bundle;

namespace {

using tessera::test::writeFile;

// It holds a string, an integer and a boolean, so the tests can tell a missing key from a value of
// another type.
const QByteArray kInfo = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                         "<plist version=\"1.0\"><dict>"
                         "<key>CFBundleIdentifier</key><string>org.example.notes</string>"
                         "<key>Revision</key><integer>7</integer>"
                         "<key>LSUIElement</key><true/>"
                         "</dict></plist>";

}

TEST(Bundle, MainBundleIsTheBuildsBundle)
{
    // Test programs run from build/<preset>/tests/, beside build/<preset>/Tessera.app.
    const Bundle& bundle = Bundle::main();
    // Both sides are compared in clean form, because the folder the test environment gives may be
    // spelled with extra steps such as "..".
    EXPECT_EQ(bundle.path(), QDir::cleanPath(tessera::test::bundleFolder()));
    // The same object must be returned on each call, since callers hold references to it.
    EXPECT_EQ(&bundle, &Bundle::main());
    EXPECT_EQ(bundle.infoString("CFBundleIdentifier"), QString("com.brenvale.tessera"));
    EXPECT_EQ(bundle.infoString("CFBundleExecutable"), QString("Tessera"));
}

TEST(Bundle, LocatesTheMainBundleFromTheExecutable)
{
    QTemporaryDir temporary;
    const QString root = temporary.path();
    // Only folders are made, no executables: the search has to work from the path of the program
    // and the folders around it.
    for (const char* folder : {"Installed/Tessera.app/Contents/MacOS", "Other.app/Contents/MacOS",
                               "build/debug/Tessera.app/Contents/MacOS", "build/debug/tests",
                               "build/debug/tools/a/b", "build/debug/tools/a/b/c/d", "Loose/MacOS",
                               "Nowhere/bin"})
        QDir(root).mkpath(folder);

    struct Case {
        const char* executable;
        const char* expected; // relative to root; nullptr for none
    };
    // A program in Contents/MacOS of an .app folder belongs to that folder, whatever its name. Any
    // other program looks for a Tessera.app in the folders above it, within a limit: from
    // build/debug/tools/a/b the build folder is three steps up and is found, from
    // build/debug/tools/a/b/c/d it is five steps up and is not. Loose/MacOS shows that the name
    // MacOS alone is not enough.
    const Case cases[] = {
        {"Installed/Tessera.app/Contents/MacOS/Tessera", "Installed/Tessera.app"},
        {"Other.app/Contents/MacOS/Other", "Other.app"},
        {"build/debug/Tessera.app/Contents/MacOS/Tessera", "build/debug/Tessera.app"},
        {"build/debug/tests/test_model", "build/debug/Tessera.app"},
        {"build/debug/tool", "build/debug/Tessera.app"},
        {"build/debug/tools/a/b/tool", "build/debug/Tessera.app"},
        {"build/debug/tools/a/b/c/d/tool", nullptr},
        {"Loose/MacOS/tool", nullptr},
        {"Nowhere/bin/tool", nullptr},
    };
    for (const Case& c : cases) {
        const auto found = Bundle::locateMain(root + "/" + c.executable);
        if (c.expected)
            EXPECT_EQ(found, QDir::cleanPath(root + "/" + c.expected)) << c.executable;
        else
            EXPECT_FALSE(found) << c.executable;
    }
    EXPECT_FALSE(Bundle::locateMain(QString()));
}

TEST(Bundle, AnswersPathsAndInformationOfAnyBundle)
{
    QTemporaryDir temporary;
    const QString path = temporary.path() + "/Notes.app";
    writeFile(path + "/Contents/Info.plist", kInfo);

    // The slash at the end must be dropped, or the paths built from it would contain a double one.
    const Bundle bundle(path + "/");
    EXPECT_EQ(bundle.path(), path);
    EXPECT_EQ(bundle.contentsPath(), path + "/Contents");
    EXPECT_EQ(bundle.resourcesPath(), path + "/Contents/Resources");
    EXPECT_EQ(bundle.infoString("CFBundleIdentifier"), QString("org.example.notes"));
    // Integers arrive as 64-bit values, so the expected variant has to be built from a qint64.
    EXPECT_EQ(bundle.infoValue("Revision"), QVariant(qint64(7)));
    EXPECT_EQ(bundle.infoValue("LSUIElement"), QVariant(true));
    // A number is not turned into text: infoString answers for strings only, although a QVariant
    // could convert the 7.
    EXPECT_FALSE(bundle.infoString("Revision"));
    EXPECT_FALSE(bundle.infoString("Missing"));
    EXPECT_FALSE(bundle.infoValue("Missing").isValid());

    const QString resources = path + "/Contents/Resources/";
    struct Case {
        const char* name;
        std::optional<QString> expected;
    };
    // None of these files exists, so the answer is a path and no promise that something is there.
    // Absolute names, empty parts, "." and ".." are refused; "en.lproj/../../Info.plist" would end
    // in Contents, outside the resources.
    const Case resourceCases[] = {
        {"AppIcon.icns", resources + "AppIcon.icns"},
        {"en.lproj/InfoPlist.strings", resources + "en.lproj/InfoPlist.strings"},
        {"", std::nullopt},
        {"/etc/passwd", std::nullopt},
        {"../Info.plist", std::nullopt},
        {"en.lproj/../../Info.plist", std::nullopt},
        {"a//b", std::nullopt},
        {".", std::nullopt},
    };
    for (const Case& c : resourceCases)
        EXPECT_EQ(bundle.resourcePath(QString(c.name)), c.expected) << c.name;

    // A language has to be a single folder name, to which ".lproj" is added.
    const Case localizationCases[] = {
        {"de", resources + "de.lproj"},
        {"zh-Hans", resources + "zh-Hans.lproj"},
        {"", std::nullopt},
        {"..", std::nullopt},
        {"../x", std::nullopt},
    };
    for (const Case& c : localizationCases)
        EXPECT_EQ(bundle.localizationPath(QString(c.name)), c.expected) << c.name;
}

TEST(Bundle, UnreadableInformationGivesNoInfo)
{
    QTemporaryDir temporary;
    const QString root = temporary.path();
    writeFile(root + "/Malformed.app/Contents/Info.plist", "<plist><dict><key>a</key></plist>");
    writeFile(root + "/Binary.app/Contents/Info.plist", "bplist00\xd1\x01\x02");
    // Spaces after the last tag are legal in XML, so only the size, kMaxBytes plus the length of
    // kInfo, can be the reason for refusing this file.
    writeFile(root + "/Huge.app/Contents/Info.plist",
          kInfo + QByteArray(tessera::PropertyList::kMaxBytes, ' '));
    writeFile(root + "/Real.app/Contents/Info.plist", kInfo);
    QDir(root).mkpath("Linked.app/Contents");
    // The link leads to a file that is readable by itself, so the refusal is due to the link.
    QFile::link(root + "/Real.app/Contents/Info.plist", root + "/Linked.app/Contents/Info.plist");
    // This makes a folder named Info.plist, which exists but cannot be read as a file.
    QDir(root).mkpath("Folder.app/Contents/Info.plist");
    QDir(root).mkpath("Empty.app/Contents");

    for (const char* name : {"Malformed.app", "Binary.app", "Huge.app", "Linked.app", "Folder.app",
                             "Empty.app", "Missing.app"}) {
        const Bundle bundle(root + "/" + name);
        EXPECT_FALSE(bundle.info()) << name;
        EXPECT_FALSE(bundle.infoString("CFBundleIdentifier")) << name;
    }
    // The counter-check: the same content in a plain file is accepted, so the refusals above come
    // from what was changed in each bundle.
    EXPECT_TRUE(Bundle(root + "/Real.app").info());
}
