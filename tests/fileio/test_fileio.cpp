/*
 * Checks how errors are worded, how paths are split and how a target file is replaced on disk.
 * Most tests put old content into a fresh WorkFolder, let SafeFileWriter or write_file_safely work
 * on it, then compare both the target's bytes and the folder's entries, so a leftover helper file
 * fails a test just as lost content does. Failure cases expect a FileError with a given code and
 * the old file still in place. The last test goes below the writer and drives WriteBehind on a raw
 * descriptor.
 */
#include "disk_full.h"
#include "fileio/file_error.h"
#include "fileio/path_parts.h"
#include "fileio/safe_file_writer.h"
#include "fileio/write_behind.h"
#include "read_only.h"
#include "work_folder.h"

#include <QtTest>
#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>

using namespace ondulo;

// Qt Test runs the private slots as tests; where a slot with the same name plus _data exists, the
// test runs once for each row that slot adds.
class TestFileIo : public QObject {
    Q_OBJECT
private slots:
    void errorTexts_data();
    void errorTexts();
    void pathParts_data();
    void pathParts();
    void replacesOnlyWhenComplete();
    void keepsPermissionsAndLinks();
    void refusedTargetKeepsOldFile_data();
    void refusedTargetKeepsOldFile();
    void diskFullKeepsOldFile();
    void aPipeIsNotReplaced();
    void largeFileGoesToDiskOnTheWay();
    void writeBehindKeepsSyncErrors();
};

void TestFileIo::errorTexts_data() {
    QTest::addColumn<int>("err");
    QTest::addColumn<QString>("text");
    QTest::newRow("access") << EACCES << "File access denied";
    QTest::newRow("immutable") << EPERM << "File access denied";
    QTest::newRow("folder") << EISDIR << "File access denied";
    QTest::newRow("no space") << ENOSPC << "Disk full";
    QTest::newRow("too large") << EFBIG << "Disk full";
    QTest::newRow("too many") << EMFILE << "Too many open files";
    // An error without wording of its own shows its number: EIO is 5 on Linux.
    QTest::newRow("other") << EIO << "I/O error 5";
}

void TestFileIo::errorTexts() {
    QFETCH(int, err);
    QFETCH(QString, text);
    QCOMPARE(QString::fromStdString(FileError::fromErrno(err, "x").what()), text);
    // Several errno values share one text, so the original number must stay readable beside it.
    QCOMPARE(FileError::fromErrno(err, "x").systemError(), err);
    QCOMPARE(with_full_stop(FileError::fromErrno(err, "x").what()), text.toStdString() + ".");
}

void TestFileIo::pathParts_data() {
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("extension");
    QTest::newRow("bare") << "default.bmp"
                          << "default.bmp"
                          << ".bmp";
    QTest::newRow("full") << "/home/u/pic.BMP"
                          << "pic.BMP"
                          << ".BMP";
    // The dot belongs to the folder, so the extension has to be sought after the last slash.
    QTest::newRow("dot in folder") << "/a.b/pic"
                                   << "pic"
                                   << "";
    // A lone trailing dot counts as the extension ".", which is not the same as having none.
    QTest::newRow("trailing dot") << "pic."
                                  << "pic."
                                  << ".";
    QTest::newRow("two dots") << "/x/a.b.set"
                              << "a.b.set"
                              << ".set";
    QTest::newRow("empty") << ""
                           << ""
                           << "";
}

void TestFileIo::pathParts() {
    QFETCH(QString, path);
    QFETCH(QString, name);
    QFETCH(QString, extension);
    QCOMPARE(QString::fromStdString(file_name_part(path.toStdString())), name);
    QCOMPARE(QString::fromStdString(extension_of(path.toStdString())), extension);
    // A missing file in an existing folder is "not found"; in a missing folder the name is invalid.
    QCOMPARE(FileError::fromErrno(ENOENT, "/").code(), FileError::kFileNotFound);
    // The errno is ENOENT both times; the path passed with it decides the code.
    QCOMPARE(FileError::fromErrno(ENOENT, "/no/such/folder/x").code(), FileError::kInvalidFilename);
}

void TestFileIo::replacesOnlyWhenComplete() {
    WorkFolder folder;
    writeFile(folder.path("out.bin"), "old");
    {
        // The inner scope makes the destructor run before the checks that follow it.
        SafeFileWriter writer(folder.stdPath("out.bin"));
        writer.write("new content", 11);
        // Until commit() the new bytes must not be visible under the target's name.
        QCOMPARE(readFile(folder.path("out.bin")), QByteArray("old"));
    } // abandoned without commit
    QCOMPARE(readFile(folder.path("out.bin")), QByteArray("old"));
    QCOMPARE(folder.entries(), QStringList{"out.bin"});

    SafeFileWriter writer(folder.stdPath("out.bin"));
    const QByteArray big(1 << 20, 'x'); // larger than the writer's buffer
    writer.write(big.constData(), static_cast<std::size_t>(big.size()));
    // A one-byte write after the 1,048,576-byte block shows that small and large writes keep their
    // order: the file must end in "!".
    writer.write("!", 1);
    writer.commit();
    // The writer is still alive here, so commit() itself must have put the file in place, not the
    // destructor.
    QCOMPARE(readFile(folder.path("out.bin")), big + "!");
    QCOMPARE(folder.entries(), QStringList{"out.bin"});
}

void TestFileIo::keepsPermissionsAndLinks() {
    WorkFolder folder;
    writeFile(folder.path("real.set"), "old");
    // Under the common umask 022 a newly created file would get 0644, so finding 0640 afterwards
    // shows that the mode was carried over.
    QCOMPARE(::chmod(folder.stdPath("real.set").c_str(), 0640), 0);
    QVERIFY(QFile::link(folder.path("real.set"), folder.path("link.set")));
    // The write goes through the link's name. A plain rename onto that name would replace the link
    // and leave real.set with the old text.
    write_file_safely(folder.stdPath("link.set"), "new", 3);
    QVERIFY(QFileInfo(folder.path("link.set")).isSymLink());
    QCOMPARE(readFile(folder.path("real.set")), QByteArray("new"));
    struct stat st {};
    QCOMPARE(::stat(folder.stdPath("real.set").c_str(), &st), 0);
    // st_mode also holds the file type, so the mask keeps just the permission bits.
    QCOMPARE(st.st_mode & 0777u, 0640u);
}

void TestFileIo::refusedTargetKeepsOldFile_data() {
    QTest::addColumn<QString>("target");
    // A null string protects nothing, an empty one protects the work folder itself, and any other
    // names a file in it. The difference between QString() and "" therefore matters.
    QTest::addColumn<QString>("protect");
    QTest::addColumn<int>("code");
    QTest::newRow("read-only file") << "out.bin"
                                    << "out.bin" << FileError::kAccessDenied;
    QTest::newRow("read-only folder") << "out.bin"
                                      << "" << FileError::kAccessDenied;
    QTest::newRow("missing folder")
        << "missing/out.bin" << QString() << FileError::kInvalidFilename;
    QTest::newRow("folder of that name") << "sub" << QString() << FileError::kAccessDenied;
}

void TestFileIo::refusedTargetKeepsOldFile() {
    QFETCH(QString, target);
    QFETCH(QString, protect);
    QFETCH(int, code);
    WorkFolder folder;
    writeFile(folder.path("out.bin"), "old");
    // Made for each row, though one row alone targets it; the final list of entries counts on it.
    QDir(folder.path()).mkdir("sub");
    // Declared after the folder, so that on an early return from a failed check the protection is
    // destroyed before the folder is.
    std::optional<ReadOnly> guard;
    if (!protect.isNull()) {
        guard.emplace(protect.isEmpty() ? folder.path() : folder.path(protect));
        REQUIRE_READ_ONLY(*guard);
    }
    try {
        write_file_safely(folder.stdPath(target), "new", 3);
        QFAIL("the write succeeded");
    } catch (const FileError& error) {
        QCOMPARE(error.code(), code);
    }
    guard.reset();
    QCOMPARE(readFile(folder.path("out.bin")), QByteArray("old"));
    QCOMPARE(folder.entries(), (QStringList{"out.bin", "sub"}));
}

// A target that is no plain file (a pipe here; a device such as /dev/full alike) is refused:
// renaming over it would put a plain file in its place.
void TestFileIo::aPipeIsNotReplaced() {
    WorkFolder folder;
    QCOMPARE(::mkfifo(folder.stdPath("pipe").c_str(), 0666), 0);
    try {
        // Nobody reads from the pipe, so a blocking open for writing would hang here instead of
        // failing.
        write_file_safely(folder.stdPath("pipe"), "new", 3);
        QFAIL("the write succeeded");
    } catch (const FileError& error) {
        QCOMPARE(error.code(), FileError::kAccessDenied);
    }
    struct stat st {};
    QCOMPARE(::stat(folder.stdPath("pipe").c_str(), &st), 0);
    QVERIFY(S_ISFIFO(st.st_mode));
    // QDir::System is needed for a pipe to be listed at all, and QDir::Hidden reveals leftovers
    // whose names start with a dot.
    QCOMPARE(QDir(folder.path())
                 .entryList(QDir::AllEntries | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot),
             QStringList{"pipe"});
}

void TestFileIo::diskFullKeepsOldFile() {
    WorkFolder folder;
    const QByteArray old(1000, 'o');
    writeFile(folder.path("out.bin"), old);
    const std::string target = folder.stdPath("out.bin");
    // The last limit lies beyond the size from which the file is synced on the way.
    for (rlim_t limit : {rlim_t{0}, rlim_t{4096}, rlim_t{300000}, rlim_t{10'000'000}}) {
        // The body reports its outcome as an int, 0 for a completed commit and the error's code
        // otherwise, so the comparison is made outside the limited run.
        const int code = runWithFileSizeLimit(limit, [&] {
            try {
                SafeFileWriter writer(target);
                // 120 chunks of 100,000 bytes make 12,000,000, more than the largest limit of
                // 10,000,000, so each run must fail.
                const std::vector<char> chunk(100000, 'n');
                for (int i = 0; i < 120; ++i)
                    writer.write(chunk.data(), chunk.size());
                writer.commit();
                return 0;
            } catch (const FileError& error) {
                return error.code();
            }
        });
        QCOMPARE(code, FileError::kDiskFull);
        QCOMPARE(readFile(folder.path("out.bin")), old);
        QCOMPARE(folder.entries(), QStringList{"out.bin"});
    }
}

void TestFileIo::largeFileGoesToDiskOnTheWay() {
    WorkFolder folder;
    writeFile(folder.path("out.bin"), "old");
    QByteArray big(20 << 20, '\0');
    // The bytes i * 7 repeat every 256; adding i / 65536 shifts the pattern by one per 64 KiB.
    // Byte 0 is 0 and byte 65536 is 1, so neighbouring blocks that were swapped or written twice
    // would show.
    for (qsizetype i = 0; i < big.size(); ++i)
        big[i] = static_cast<char>(i * 7 + i / 65536);
    // Half h starts at h * 10,485,760, so two halves in order make up the whole 20 MiB.
    const auto writeHalves = [&](SafeFileWriter& writer, int halves) {
        for (int h = 0; h < halves; ++h)
            writer.write(big.constData() + h * big.size() / 2,
                         static_cast<std::size_t>(big.size() / 2));
    };
    {
        SafeFileWriter writer(folder.stdPath("out.bin"));
        writeHalves(writer, 1); // past the first sync on the way, then abandoned
    }
    QCOMPARE(readFile(folder.path("out.bin")), QByteArray("old"));
    QCOMPARE(folder.entries(), QStringList{"out.bin"});
    SafeFileWriter writer(folder.stdPath("out.bin"));
    writeHalves(writer, 2);
    writer.commit();
    QVERIFY(readFile(folder.path("out.bin")) == big);
    QCOMPARE(folder.entries(), QStringList{"out.bin"});
}

void TestFileIo::writeBehindKeepsSyncErrors() {
    // A pipe cannot be synced: the error the thread met comes back from finish().
    int ends[2];
    QCOMPARE(::pipe(ends), 0);
    WriteBehind behind(ends[1]);
    behind.request(1);
    // Syncing a pipe gives EINVAL. finish() has to come before the descriptors are closed, since a
    // sync after that would meet EBADF instead.
    QCOMPARE(behind.finish(), EINVAL);
    ::close(ends[0]);
    ::close(ends[1]);
}

// Creates no application object, so the tests here cannot rely on an event loop.
QTEST_APPLESS_MAIN(TestFileIo)
#include "test_fileio.moc"
