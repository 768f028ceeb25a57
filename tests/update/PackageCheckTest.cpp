// What the update reads from files without any network: version notes, versions, and the checked
// unpacking of hostile packages.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QDir>
#include <QDirIterator>
#include <QTemporaryDir>

#include "UpdateFixtures.h"
#include "platform/ElfVersionNote.h"
#include "update/PackageUnpacker.h"
#include "update/Version.h"

using namespace fixtures;
using elfnote::NoteState;

namespace {

// Tests the update steps that work on files alone. They read the version note from probe
// executables, pack, compare and format four-part versions, and run the checked unpacker against
// hostile and ordinary zips. Each unpacker case builds its zip in a fresh temporary folder and
// unpacks it into an empty "dest" beside it. Tree then proves that a refused archive left nothing
// in dest or anywhere else in that folder.
QStringList Tree(const QString& folder) {
    QStringList names;
    // QDir::System is included so that a fifo or device node that was created would show in the
    // tree.
    QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        names << QDir(folder).relativeFilePath(it.next());
    }
    names.sort();
    return names;
}

// lstat reports on a link itself rather than its target. The 07777 mask keeps the permission and
// set-id bits but drops the file type, and a missing path gives 0.
unsigned ModeOf(const QString& path) {
    struct stat st {};
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_mode & 07777 : 0;
}

}  // namespace

TEST(VersionNoteTest, ReadsTheStampedNoteAndTellsMissingFromEmpty) {
    QTemporaryDir dir;
    // A plain text file and a missing path both count as having no note, unlike a probe whose note
    // has no descriptor.
    ASSERT_TRUE(WriteAll(dir.filePath("text"), "not an executable"));
    using Parts = std::array<std::uint16_t, 4>;
    struct Case {
        std::string path;
        NoteState state;
        Parts parts;
    };
    const Case cases[] = {
        {kProbeNew, NoteState::kVersion, {1, 0, 0, 3}},
        {kProbeSame, NoteState::kVersion, {1, 0, 0, 2}},
        {kProbeNegative, NoteState::kVersion, {0x8000, 0, 0, 0}},
        {kProbeNoDescriptor, NoteState::kNoDescriptor, {}},
        {kProbePlain, NoteState::kNoNote, {}},
        {dir.filePath("text").toStdString(), NoteState::kNoNote, {}},
        {dir.filePath("missing").toStdString(), NoteState::kNoNote, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        const elfnote::VersionNote note = elfnote::ReadVersionNote(c.path);
        EXPECT_EQ(note.state, c.state);
        if (c.state == NoteState::kVersion) {
            EXPECT_EQ(note.parts, c.parts);
        }
    }
}

TEST(VersionTest, ComparesSignedAndFormatsUnsignedParts) {
    const version::Version v1234 = version::FromParts({1, 2, 3, 4});
    EXPECT_EQ(v1234, 0x0001000200030004);
    EXPECT_EQ(version::Format(v1234), QStringLiteral("1.2.3.4"));
    const version::Version high = version::FromParts({0x8000, 0, 0, 0});
    // Versions compare as signed values, so a major part of 0x8000 sets the sign bit and sorts
    // below every ordinary version, yet Format still prints the parts as unsigned.
    EXPECT_LT(high, 0);
    EXPECT_EQ(version::Format(high), QStringLiteral("32768.0.0.0"));
    EXPECT_FALSE(version::IsNewer(high, version::FromParts({1, 0, 0, 2})))
        << "a major part of 0x8000 or more never counts as newer";
    EXPECT_TRUE(
        version::IsNewer(version::FromParts({1, 0, 0, 3}), version::FromParts({1, 0, 0, 2})));
    EXPECT_FALSE(version::IsNewer(v1234, v1234));
    EXPECT_TRUE(version::IsNewer(version::FromParts({0, 0, 0, 1}), version::kNoFixedInfo));
    EXPECT_EQ(version::Format(version::FromParts({65535, 65535, 65535, 65535})),
              QStringLiteral("65535.65535.65535.65535"));
}

TEST(PackageUnpackerTest, RefusesHostileArchivesAndWritesNothing) {
    const QByteArray zeros(8 << 20, '\0');  // compresses about a thousandfold
    struct Case {
        const char* what;
        std::vector<ZipEntry> entries;
        unpack::Refusal expected;
        // Default limits apply unless a case narrows a single field with a designated initializer.
        unpack::Limits limits = {};
    };
    const Case cases[] = {
        {"zip-slip", {{"MFCVANTORIX", "x"}, {"../evil", "x"}}, unpack::Refusal::kUnsafeName},
        {"deep zip-slip", {{"a/../../evil", "x"}}, unpack::Refusal::kUnsafeName},
        {"absolute", {{"/tmp/evil", "x"}}, unpack::Refusal::kUnsafeName},
        {"backslash", {{"..\\evil", "x"}}, unpack::Refusal::kUnsafeName},
        {"dot component", {{"./a", "x"}}, unpack::Refusal::kUnsafeName},
        {"empty component", {{"a//b", "x"}}, unpack::Refusal::kUnsafeName},
        {"symlink",
         {{"MFCVANTORIX", "x"}, {"link", "/etc/passwd", S_IFLNK | 0777}},
         unpack::Refusal::kLink},
        {"fifo", {{"pipe", "", S_IFIFO | 0644}}, unpack::Refusal::kSpecialFile},
        {"device", {{"dev", "", S_IFCHR | 0644}}, unpack::Refusal::kSpecialFile},
        {"bomb", {{"MFCVANTORIX", zeros}}, unpack::Refusal::kRatio},
        {"entry too large",
         {{"MFCVANTORIX", QByteArray(5000, 'a')}},
         unpack::Refusal::kTooLarge,
         {.maxEntrySize = 4096}},
        {"total too large",
         {{"a", QByteArray(3000, 'a')}, {"b", QByteArray(3000, 'b')}},
         unpack::Refusal::kTooLarge,
         {.maxTotalSize = 5000}},
        {"too many entries",
         {{"a", "1"}, {"b", "2"}, {"c", "3"}},
         unpack::Refusal::kTooManyEntries,
         {.maxEntries = 2}},
        {"file where a folder goes", {{"a", "1"}, {"a/b", "2"}}, unpack::Refusal::kWriteFailed},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QTemporaryDir dir;
        const QString zip = dir.filePath("p.zip");
        ASSERT_FALSE(MakeZip(zip, c.entries).isEmpty());
        ASSERT_TRUE(QDir(dir.path()).mkdir("dest"));
        EXPECT_EQ(unpack::UnpackChecked(zip, dir.filePath("dest"), c.limits), c.expected);
        EXPECT_EQ(Tree(dir.path()), QStringList({"dest", "p.zip"})) << "nothing written anywhere";
    }
}

TEST(PackageUnpackerTest, RefusesWhatIsNoArchive) {
    QTemporaryDir dir;
    // The bytes begin like a zip entry header but have nothing after it; a missing file gets the
    // same refusal.
    ASSERT_TRUE(WriteAll(dir.filePath("p.zip"), "PK\3\4 but nothing after"));
    EXPECT_EQ(unpack::UnpackChecked(dir.filePath("p.zip"), dir.path(), {}),
              unpack::Refusal::kNotAnArchive);
    EXPECT_EQ(unpack::UnpackChecked(dir.filePath("missing.zip"), dir.path(), {}),
              unpack::Refusal::kNotAnArchive);
}

TEST(PackageUnpackerTest, UnpacksFoldersAndKeepsTheExecutableExecutable) {
    QTemporaryDir dir;
    const QString zip = dir.filePath("p.zip");
    // The set-user-id bit on tools/run and the 512 KiB run of one byte show that ordinary, highly
    // compressible content is still accepted under the default limits.
    ASSERT_FALSE(MakeZip(zip, {{"MFCVANTORIX", "new program", S_IFREG | 0644},
                               {"doc/", "", S_IFDIR | 0755},
                               {"doc/readme.txt", "hello"},
                               {"tools/run", "#!/bin/sh\n", S_IFREG | 04755},
                               {"small-but-repetitive", QByteArray(512 << 10, 'z')}})
                     .isEmpty());
    ASSERT_TRUE(QDir(dir.path()).mkdir("dest"));
    const QString dest = dir.filePath("dest");
    ASSERT_EQ(unpack::UnpackChecked(zip, dest, {}), unpack::Refusal::kNone);
    EXPECT_EQ(Tree(dest), QStringList({"MFCVANTORIX", "doc", "doc/readme.txt",
                                       "small-but-repetitive", "tools", "tools/run"}));
    EXPECT_EQ(ReadAll(dest + "/MFCVANTORIX"), "new program");
    EXPECT_EQ(ReadAll(dest + "/doc/readme.txt"), "hello");
    // The root executable is stored as 0644, yet unpacks as 0755.
    EXPECT_EQ(ModeOf(dest + "/MFCVANTORIX"), 0755u) << "the executable at the root always runs";
    EXPECT_EQ(ModeOf(dest + "/doc/readme.txt"), 0644u);
    EXPECT_EQ(ModeOf(dest + "/tools/run"), 0755u) << "execute kept, set-user-id dropped";

    // Unpacking never writes over a file that is already there.
    EXPECT_EQ(unpack::UnpackChecked(zip, dest, {}), unpack::Refusal::kWriteFailed);
    // The failed second unpack has left the earlier file's contents unchanged.
    EXPECT_EQ(ReadAll(dest + "/MFCVANTORIX"), "new program");
}
