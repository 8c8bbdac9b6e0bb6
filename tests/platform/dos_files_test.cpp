/*
 * Runs the DOS file calls against a real host directory and compares what they return with what is
 * then on disk. Each test of the fixture gets a fresh temporary directory; its files are set up
 * and read back with plain host calls, so the layer under test does not vouch for itself. The
 * calls report failure through an error word passed by reference and leave that word alone on
 * success. Checks of a failure code therefore start from a word that holds some other value, and
 * resets between calls keep an earlier code from passing for a new one.
 */
#include "platform/dos_files.h"

#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace qex {
namespace {

class DosFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp overwrites the six X's in place, so the pattern has to be a writable string of its
    // own and not a literal.
    std::string pattern = (std::filesystem::temp_directory_path() / "dos_files_XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    // A failed mkdtemp leaves SetUp before this line, so dir_ stays empty and TearDown has nothing
    // to remove.
    dir_ = pattern;
  }
  void TearDown() override {
    // The error_code overload keeps remove_all from throwing, so a directory that cannot be
    // removed does not fail the test.
    std::error_code ignored;
    std::filesystem::remove_all(dir_, ignored);
  }

  std::string at(const std::string& name) const { return dir_ + "/" + name; }

  // An ASSERT in here leaves only this helper; the test that called it goes on, with the failure
  // recorded.
  void put(const std::string& name, const std::string& content) {
    int fd = ::open(at(name).c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::write(fd, content.data(), content.size()), ssize_t(content.size()));
    ::close(fd);
  }

  // A file that cannot be opened gives "<missing>", which keeps it apart from an empty file, whose
  // content is "".
  std::string content(const std::string& name) const {
    std::string text;
    int fd = ::open(at(name).c_str(), O_RDONLY);
    if (fd < 0) return "<missing>";
    char buf[256];
    // Appending by length keeps zero bytes, which the positioned transfer test has in its file.
    // The loop ends at the end of the file and also on a read error.
    for (ssize_t n; (n = ::read(fd, buf, sizeof buf)) > 0;) text.append(buf, size_t(n));
    ::close(fd);
    return text;
  }

  std::vector<std::string> listing() const {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir_)) {
      names.push_back(entry.path().filename().string());
    }
    // The directory iterator gives no fixed order. Sorting is byte-wise, so capitals come before
    // small letters: "MIXED.dat", "Mixed.DAT", "STUDY.qex", "study.QEX".
    std::sort(names.begin(), names.end());
    return names;
  }

  std::string dir_;
};

// The span borrows the characters, so the text must live as long as the span is used; the literals
// passed here do. The closing zero of a literal is not part of it.
std::span<const uint8_t> bytes_of(std::string_view text) {
  return {reinterpret_cast<const uint8_t*>(text.data()), text.size()};
}

TEST_F(DosFiles, NamesAreCleanedAsTheProgramsHoldThem) {
  using namespace std::string_literals;
  struct Case {
    std::string name;
    std::string host;  // "" when refused
    uint16_t err;
  };
  const std::string d = dir_;
  // A name ends at its first zero byte, then loses its trailing blanks, and backslashes become
  // slashes: "a.dat  \0\0" gives "a.dat". Leading blanks stay. A drive letter is refused as a path
  // that is not found, while a name with nothing left after the cleaning is a file that is not
  // found. The s suffix is needed where a literal holds zero bytes, as it would otherwise be cut
  // at the first one.
  const Case cases[] = {
      {d + "/a.dat      ", d + "/a.dat", DOS_OK},
      {d + "/a.dat\0\0\0\0"s, d + "/a.dat", DOS_OK},
      {d + "/a.dat  \0\0"s, d + "/a.dat", DOS_OK},
      {d + "/a.dat\0junk"s, d + "/a.dat", DOS_OK},
      {d + "\\sub\\b.dat  ", d + "/sub/b.dat", DOS_OK},
      {" lead.dat", " lead.dat", DOS_OK},
      {"C:\\DATA\\STUDY.QEX", "", DOS_PATH_NOT_FOUND},
      {"c:study.qex", "", DOS_PATH_NOT_FOUND},
      {"", "", DOS_FILE_NOT_FOUND},
      {"        ", "", DOS_FILE_NOT_FOUND},
      {"\0\0\0\0"s, "", DOS_FILE_NOT_FOUND},
  };
  for (const Case& c : cases) {
    // The fresh directory holds no other spelling to be found, so looking a name up and creating
    // it must give the same path.
    for (bool for_create : {false, true}) {
      uint16_t err = DOS_OK;
      EXPECT_EQ(dos_host_path(c.name, for_create, err), c.host) << c.name;
      EXPECT_EQ(err, c.err) << c.name;
    }
  }
}

TEST_F(DosFiles, ExistingNamesAreFoundRegardlessOfCaseAndCreateKeepsTheCaseGiven) {
  // These names need a host file system that tells case apart: on another one Mixed.DAT and
  // MIXED.dat would be a single file.
  put("STUDY.qex", "study");
  put("Mixed.DAT", "first");
  put("MIXED.dat", "second");
  ASSERT_EQ(::mkdir(at("Sub").c_str(), 0755), 0);
  struct Case {
    const char* asked;
    const char* found;
  };
  // For "mixed.dat" both files match apart from case. 'I' (0x49) sorts before 'i' (0x69), so
  // MIXED.dat is chosen, whatever order the directory is read in. A name without a match comes
  // back as asked, with no error, and the open that follows is left to report it.
  const Case cases[] = {
      {"study.QEX", "STUDY.qex"},     {"STUDY.QEX", "STUDY.qex"},
      {"Mixed.DAT", "Mixed.DAT"},  // the exact name wins
      {"mixed.dat", "MIXED.dat"},  // otherwise the byte-wise smallest match
      {"missing.dat", "missing.dat"}, {"sub", "Sub"},
  };
  for (const Case& c : cases) {
    uint16_t err = DOS_OK;
    EXPECT_EQ(dos_host_path(at(c.asked), false, err), at(c.found)) << c.asked;
    EXPECT_EQ(err, DOS_OK);
  }

  uint16_t err = DOS_OK;
  // An open cleans the name and ignores case in one go: the blanks are cut and study.QEX leads to
  // STUDY.qex.
  int fd = dos_open(at("study.QEX") + "    ", DOS_OPEN_READ, err);
  ASSERT_GE(fd, 0);
  uint8_t buf[16];
  // The buffer has room for 16 bytes, but the file ends after 5, so the count is short without
  // being an error.
  EXPECT_EQ(dos_read_at(fd, 0, buf, err), 5);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(buf), 5), "study");
  EXPECT_TRUE(dos_close(fd, err));
  EXPECT_TRUE(dos_file_exists(at("study.qex")));
  EXPECT_FALSE(dos_file_exists(at("sub")));  // a directory is not a file

  fd = dos_create(at("New.Dat"), err);
  ASSERT_GE(fd, 0);
  dos_close(fd, err);
  // Creating does not look for other spellings, so this makes a second file beside STUDY.qex.
  fd = dos_create(at("study.QEX"), err);
  ASSERT_GE(fd, 0);
  dos_close(fd, err);
  EXPECT_EQ(err, DOS_OK);
  EXPECT_EQ(listing(),
            (std::vector<std::string>{"MIXED.dat", "Mixed.DAT", "New.Dat", "STUDY.qex", "Sub", "study.QEX"}));
  // Had the create resolved to the existing spelling, it would have emptied this file.
  EXPECT_EQ(content("STUDY.qex"), "study");
}

TEST(DosErrors, HostErrorsMapToDosCodes) {
  // The codes are written as plain numbers, so the check does not lean on the values of the DOS_
  // constants. Several host errors share one code: a missing permission, a directory, a read-only
  // file system and an existing file all give 5.
  const std::pair<int, uint16_t> cases[] = {
      {ENOENT, 2}, {ENOTDIR, 3}, {EMFILE, 4}, {ENFILE, 4}, {EACCES, 5}, {EPERM, 5}, {EISDIR, 5},
      {EROFS, 5},  {EEXIST, 5},  {EBADF, 6},  {ENOMEM, 8}, {EXDEV, 17}, {EIO, 31},  {ENOSPC, 31},
  };
  for (auto [error, code] : cases) EXPECT_EQ(dos_error_from_errno(error), code) << error;
}

TEST_F(DosFiles, OpenFailuresReportTheDosCode) {
  put("a.dat", "x");
  ASSERT_EQ(::mkdir(at("folder").c_str(), 0755), 0);
  struct Case {
    std::string name;
    DosOpenMode mode;
    uint16_t err;
  };
  // A missing last part is a file not found, but a.dat used as a directory is a path not found. A
  // host open of a directory for reading succeeds, so the read row for "folder" cannot be
  // satisfied by passing on the host's open error alone.
  const Case cases[] = {
      {at("missing.dat"), DOS_OPEN_READ, DOS_FILE_NOT_FOUND},
      {at("a.dat/inner.dat"), DOS_OPEN_READ, DOS_PATH_NOT_FOUND},
      {at("folder"), DOS_OPEN_READ, DOS_ACCESS_DENIED},
      {at("folder"), DOS_OPEN_READ_WRITE, DOS_ACCESS_DENIED},
      {"A:\\A.DAT", DOS_OPEN_READ, DOS_PATH_NOT_FOUND},
      {"   ", DOS_OPEN_READ_WRITE, DOS_FILE_NOT_FOUND},
  };
  for (const Case& c : cases) {
    uint16_t err = DOS_OK;
    EXPECT_EQ(dos_open(c.name, c.mode, err), -1) << c.name;
    EXPECT_EQ(err, c.err) << c.name;
  }
  uint16_t err = DOS_OK;
  uint8_t buf[4];
  EXPECT_EQ(dos_read_at(-1, 0, buf, err), -1);
  EXPECT_EQ(err, DOS_INVALID_HANDLE);
  // Both calls give the same code, so without this reset the close could pass on the word the read
  // left behind.
  err = DOS_OK;
  EXPECT_FALSE(dos_close(-1, err));
  EXPECT_EQ(err, DOS_INVALID_HANDLE);
}

TEST_F(DosFiles, TransfersArePositionedAndSuccessLeavesTheErrorWord) {
  uint16_t err = 99;  // a success must not touch it
  int fd = dos_create(at("t.dat"), err);
  ASSERT_GE(fd, 0);
  // Writing at 4 into an empty file leaves bytes 0 to 3 as zeros. The next write fills the first
  // two, so the file is "XY", two zeros and "abcdef": 10 bytes.
  EXPECT_EQ(dos_write_at(fd, 4, bytes_of("abcdef"), err), 6);
  EXPECT_EQ(dos_write_at(fd, 0, bytes_of("XY"), err), 2);
  EXPECT_EQ(dos_file_size(fd, err), 10);
  uint8_t buf[16] = {};
  EXPECT_EQ(dos_read_at(fd, 1, std::span(buf, 4), err), 4);
  EXPECT_EQ(std::vector<uint8_t>(buf, buf + 4), (std::vector<uint8_t>{'Y', 0, 0, 'a'}));
  // Only 10 - 7 = 3 bytes are left from position 7 although the buffer takes 16. Past the end, at
  // 40, the count is 0 and not -1.
  EXPECT_EQ(dos_read_at(fd, 7, buf, err), 3);  // short only at the end of the file
  EXPECT_EQ(dos_read_at(fd, 40, buf, err), 0);

  // A zero-length write sets the length to the position, down and up.
  EXPECT_EQ(dos_write_at(fd, 6, {}, err), 0);
  EXPECT_EQ(dos_file_size(fd, err), 6);
  EXPECT_EQ(dos_write_at(fd, 8, {}, err), 0);
  EXPECT_EQ(dos_file_size(fd, err), 8);
  EXPECT_TRUE(dos_close(fd, err));
  // The length is given because the text holds zeros. The last two bytes come from growing from 6
  // to 8, and "cdef" went when the length was cut to 6.
  EXPECT_EQ(content("t.dat"), std::string("XY\0\0ab\0\0", 8));
  EXPECT_EQ(err, 99);

  fd = dos_open(at("t.dat"), DOS_OPEN_READ, err);
  ASSERT_GE(fd, 0);
  EXPECT_EQ(dos_write_at(fd, 0, bytes_of("Z"), err), -1);
  EXPECT_EQ(err, DOS_ACCESS_DENIED);
  err = DOS_OK;
  // An empty write would still change the length, here to 0, so a handle opened for reading must
  // refuse it as well.
  EXPECT_EQ(dos_write_at(fd, 0, {}, err), -1);
  EXPECT_EQ(err, DOS_ACCESS_DENIED);
  dos_close(fd, err);
  EXPECT_EQ(content("t.dat"), std::string("XY\0\0ab\0\0", 8));
}

TEST_F(DosFiles, RenameNeverReplacesAnExistingTarget) {
  put("a.dat", "A");
  put("b.dat", "B");
  uint16_t err = DOS_OK;
  // A host rename would silently replace b.dat, so the layer has to refuse an existing target, and
  // both files must come through unchanged.
  EXPECT_FALSE(dos_rename(at("a.dat"), at("b.dat"), err));
  EXPECT_EQ(err, DOS_ACCESS_DENIED);
  EXPECT_EQ(content("a.dat"), "A");
  EXPECT_EQ(content("b.dat"), "B");

  err = DOS_OK;
  EXPECT_FALSE(dos_rename(at("none.dat"), at("c.dat"), err));
  EXPECT_EQ(err, DOS_FILE_NOT_FOUND);

  err = DOS_OK;
  // The old name is cleaned and found regardless of case, so "A.DAT   " means a.dat; the new name
  // keeps the case given.
  EXPECT_TRUE(dos_rename(at("A.DAT   "), at("C.dat"), err));
  EXPECT_EQ(err, DOS_OK);
  EXPECT_EQ(listing(), (std::vector<std::string>{"C.dat", "b.dat"}));
  EXPECT_EQ(content("C.dat"), "A");

  // Deleting also ignores case, so c.DAT removes C.dat. The second call finds nothing left under
  // any spelling.
  EXPECT_TRUE(dos_delete(at("c.DAT"), err));
  EXPECT_FALSE(dos_delete(at("c.dat"), err));
  EXPECT_EQ(err, DOS_FILE_NOT_FOUND);
  EXPECT_EQ(listing(), (std::vector<std::string>{"b.dat"}));
}

TEST_F(DosFiles, AttributesTellDirectoriesFromFiles) {
  put("f.dat", "x");
  ASSERT_EQ(::mkdir(at("d").c_str(), 0755), 0);
  uint16_t err = DOS_OK;
  // The result is either the attribute bits or -1, and F.DAT is looked up regardless of case.
  EXPECT_EQ(dos_get_attributes(at("F.DAT"), err), DOS_ATTR_ARCHIVE);
  EXPECT_EQ(dos_get_attributes(at("d"), err), DOS_ATTR_DIRECTORY);
  EXPECT_EQ(err, DOS_OK);
  EXPECT_EQ(dos_get_attributes(at("g.dat"), err), -1);
  EXPECT_EQ(err, DOS_FILE_NOT_FOUND);
}

// Returns 0 when the read/write open of a read-only file gives a readable handle
// that refuses writes, else the number of the first check that failed.
int check_read_only_fallback(const std::string& path) {
  uint16_t err = DOS_OK;
  // Failures are returned as numbers instead of being reported with EXPECT, because this may run
  // in a forked child: what gtest records there does not reach the parent, but an exit status
  // does.
  int fd = dos_open(path, DOS_OPEN_READ_WRITE, err);
  if (fd < 0 || err != DOS_OK) return 1;
  uint8_t buf[4];
  if (dos_read_at(fd, 0, buf, err) != 2) return 2;
  if (dos_write_at(fd, 0, bytes_of("zz"), err) != -1 || err != DOS_ACCESS_DENIED) return 3;
  // The refused write left DOS_ACCESS_DENIED in the word.
  err = DOS_OK;
  if (dos_get_attributes(path, err) != (DOS_ATTR_ARCHIVE | DOS_ATTR_READ_ONLY)) return 4;
  if (!dos_close(fd, err)) return 5;
  return 0;
}

TEST_F(DosFiles, ReadWriteOpenFallsBackToReadOnly) {
  put("ro.dat", "ro");
  ASSERT_EQ(::chmod(at("ro.dat").c_str(), 0444), 0);
  if (::geteuid() != 0) {
    EXPECT_EQ(check_read_only_fallback(at("ro.dat")), 0);
  } else {
    // Permission bits do not bind root: run the check as an unprivileged user.
    ASSERT_EQ(::chmod(dir_.c_str(), 0755), 0);
    // mkdtemp makes a directory that its owner alone can enter, so the chmod before this is what
    // lets the child reach the file under its new user.
    pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      // The group has to go first: once setuid has given up root, setgid would no longer be
      // allowed. Status 77 lies outside the check's results, 0 to 5. _exit leaves without running
      // the exit handlers inherited from the parent.
      if (::setgid(65534) != 0 || ::setuid(65534) != 0) ::_exit(77);
      ::_exit(check_read_only_fallback(at("ro.dat")));
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    // The skip returns from the test, so the content check at the end does not run in that case.
    if (WEXITSTATUS(status) == 77) GTEST_SKIP() << "cannot drop root privileges here";
    EXPECT_EQ(WEXITSTATUS(status), 0) << "failed check number";
  }
  EXPECT_EQ(content("ro.dat"), "ro");
}

TEST_F(DosFiles, PrivateCreateReplacesAStaleFileButNoLink) {
  put("~qex.2", "stale work");
  put("victim", "precious");
  // The link leads to a file with content, so following it would show up as damage to "victim".
  ASSERT_EQ(::symlink(at("victim").c_str(), at("~qex.4").c_str()), 0);
  ASSERT_EQ(::mkdir(at("~qex.6").c_str(), 0755), 0);

  uint16_t err = DOS_OK;
  int fd = dos_create_private(at("~qex.2"), err);
  ASSERT_GE(fd, 0);
  struct stat st;
  ASSERT_EQ(::fstat(fd, &st), 0);
  // The stale file was created with mode 0644; the new one must be for its owner alone, and empty.
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  EXPECT_EQ(st.st_size, 0);
  dos_close(fd, err);
  EXPECT_EQ(err, DOS_OK);

  for (const char* name : {"~qex.4", "~qex.6"}) {
    err = DOS_OK;
    EXPECT_EQ(dos_create_private(at(name), err), -1) << name;
    EXPECT_EQ(err, DOS_ACCESS_DENIED) << name;
  }
  // lstat looks at the link itself, where stat would follow it to "victim" and say nothing about
  // whether the link is still there.
  ASSERT_EQ(::lstat(at("~qex.4").c_str(), &st), 0);
  EXPECT_TRUE(S_ISLNK(st.st_mode));
  EXPECT_EQ(content("victim"), "precious");
}

TEST_F(DosFiles, NofollowCreateTruncatesFilesButRefusesLinks) {
  put("conf_qex", "old settings");
  put("victim", "precious");
  ASSERT_EQ(::symlink(at("victim").c_str(), at("macro.mac").c_str()), 0);
  uint16_t err = DOS_OK;
  // Unlike the private create, this is for a file that may well exist: it is emptied, and only a
  // link in its place is refused.
  int fd = dos_create_nofollow(at("conf_qex"), err);
  ASSERT_GE(fd, 0);
  EXPECT_EQ(dos_file_size(fd, err), 0);
  dos_close(fd, err);
  EXPECT_EQ(err, DOS_OK);
  EXPECT_EQ(dos_create_nofollow(at("macro.mac"), err), -1);
  EXPECT_EQ(err, DOS_ACCESS_DENIED);
  EXPECT_EQ(content("victim"), "precious");
}

TEST_F(DosFiles, ReserveSetsTheLengthAndNeverShrinks) {
  uint16_t err = DOS_OK;
  int fd = dos_create(at("w.dat"), err);
  ASSERT_GE(fd, 0);
  // 65537 needs more than 16 bits; a length cut to 16 bits would come out as 1.
  EXPECT_TRUE(dos_reserve(fd, 65536 + 1, err));
  EXPECT_EQ(dos_file_size(fd, err), 65537);
  // Asking for less than the file already has succeeds and leaves the length alone.
  EXPECT_TRUE(dos_reserve(fd, 100, err));
  EXPECT_EQ(dos_file_size(fd, err), 65537);
  EXPECT_EQ(err, DOS_OK);
  dos_close(fd, err);
  // Nothing is opened after the close, as a new file could be given the same number and make the
  // handle valid again.
  EXPECT_FALSE(dos_reserve(fd, 10, err));
  EXPECT_EQ(err, DOS_INVALID_HANDLE);
}

TEST_F(DosFiles, ReplaceTouchesTheTargetOnlyOnCommit) {
  put("result.txt", "old");
  // The mode is set explicitly so that the check after the commit can tell that the new file took
  // it over from the old one.
  ASSERT_EQ(::chmod(at("result.txt").c_str(), 0640), 0);
  uint16_t err = DOS_OK;
  std::string temp;
  int fd = dos_begin_replace(at("result.txt"), temp, err);
  ASSERT_GE(fd, 0);
  // rfind with position 0 tests for a prefix. The temporary file sits in the target's own
  // directory, and so on the same file system, which a host rename requires.
  EXPECT_EQ(temp.rfind(at(".result.txt."), 0), 0u) << temp;
  EXPECT_EQ(dos_write_at(fd, 0, bytes_of("new"), err), 3);
  EXPECT_EQ(content("result.txt"), "old");
  // Giving up has to remove the temporary file too: the listing shows the target alone.
  dos_abandon_replace(fd, temp);
  EXPECT_EQ(listing(), (std::vector<std::string>{"result.txt"}));
  EXPECT_EQ(content("result.txt"), "old");

  fd = dos_begin_replace(at("result.txt  "), temp, err);
  ASSERT_GE(fd, 0);
  EXPECT_EQ(dos_write_at(fd, 0, bytes_of("new"), err), 3);
  EXPECT_EQ(content("result.txt"), "old");
  // The padded name is passed to both the begin and the commit, so each has to clean it; otherwise
  // a file with blanks in its name would appear in the listing.
  EXPECT_TRUE(dos_commit_replace(fd, temp, at("result.txt  "), err));
  EXPECT_EQ(listing(), (std::vector<std::string>{"result.txt"}));
  EXPECT_EQ(content("result.txt"), "new");
  struct stat st;
  ASSERT_EQ(::stat(at("result.txt").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0640u);

  // Without an old file there is no mode to take over and nothing to replace; the commit simply
  // makes the target, empty here.
  fd = dos_begin_replace(at("fresh.txt"), temp, err);
  ASSERT_GE(fd, 0);
  EXPECT_TRUE(dos_commit_replace(fd, temp, at("fresh.txt"), err));
  EXPECT_EQ(listing(), (std::vector<std::string>{"fresh.txt", "result.txt"}));
  EXPECT_EQ(err, DOS_OK);

  ASSERT_EQ(::mkdir(at("folder").c_str(), 0755), 0);
  EXPECT_EQ(dos_begin_replace(at("folder"), temp, err), -1);
  EXPECT_EQ(err, DOS_ACCESS_DENIED);
}

// One file under two names, a name that differs in case only, another file,
// no file: the identity tells them apart as a write of the name would.
TEST_F(DosFiles, SameFileFollowsLinksButNotOtherSpellings) {
  put("data.qex", "data");
  put("other.qex", "data");
  // A hard link is a second name for one file, so it counts as the same, while other.qex has equal
  // content and still is a different file.
  ASSERT_EQ(::link(at("data.qex").c_str(), at("alias.qex").c_str()), 0);
  uint16_t err = DOS_OK;
  const int fd = dos_open(at("data.qex"), DOS_OPEN_READ, err);
  ASSERT_GE(fd, 0);
  EXPECT_TRUE(dos_same_file(at("data.qex  "), fd));
  EXPECT_TRUE(dos_same_file(at("alias.qex"), fd));
  EXPECT_FALSE(dos_same_file(at("other.qex"), fd));
  EXPECT_FALSE(dos_same_file(at("missing.qex"), fd));
  // A write of DATA.QEX makes a file of its own; an open of it finds data.qex.
  EXPECT_FALSE(dos_same_file(at("DATA.QEX"), fd));
  // With false the name is resolved as an open does it, so DATA.QEX leads to data.qex and gives
  // the identity of the open handle.
  EXPECT_EQ(dos_name_identity(at("DATA.QEX"), false), dos_handle_identity(fd));
  EXPECT_FALSE(dos_handle_identity(-1).known);
  // The name exists, but an unknown identity must not count as equal to anything.
  EXPECT_FALSE(dos_same_file(at("data.qex"), -1));
  dos_close(fd, err);
}

}  // namespace
}  // namespace qex
