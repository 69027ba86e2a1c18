// Writing a data file whole: what the target may be, what happens to links,
// modes and folders, and that the bytes reach the disk before the name.
#include <gtest/gtest.h>

#include <dlfcn.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "misc/data_file.h"
#include "support/temp_folder.h"
#include "support/unprivileged.h"

// Every fsync and rename of the process, while `recording` is set, in the
// order they happen: "fsync file", "fsync folder", "rename".
namespace {
bool recording = false;
std::vector<std::string> events;

template <class F>
F real(const char* name) {
  return reinterpret_cast<F>(dlsym(RTLD_NEXT, name));
}
}  // namespace

extern "C" int fsync(int fd) {
  if (recording) {
    struct stat st;
    const bool folder = fstat(fd, &st) == 0 && S_ISDIR(st.st_mode);
    events.push_back(folder ? "fsync folder" : "fsync file");
  }
  static const auto next = real<int (*)(int)>("fsync");
  return next(fd);
}

extern "C" int rename(const char* from, const char* to) noexcept {
  if (recording) events.push_back("rename");
  static const auto next = real<int (*)(const char*, const char*)>("rename");
  return next(from, to);
}

namespace kiv::misc {
namespace {

namespace fs = std::filesystem;

using Folder = test::TempFolder;

using test::readAll;

void writeText(const fs::path& p, const std::string& text) { std::ofstream(p, std::ios::binary) << text; }

// The names in a folder and its sub-folders, relative to it.
std::set<std::string> entries(const fs::path& dir) {
  std::set<std::string> names;
  for (const auto& e : fs::recursive_directory_iterator(dir)) names.insert(e.path().lexically_relative(dir).string());
  return names;
}

unsigned modeOf(const fs::path& p) {
  struct stat st;
  return stat(p.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
}

unsigned currentUmask() {
  const mode_t mask = umask(022);
  umask(mask);
  return mask;
}

TEST(ReplaceDataFile, WritesRegularFilesAndLinksToThemAndRefusesEverythingElse) {
  const std::string NEW = "new bytes\n";
  struct Case {
    const char* name;
    std::function<void(const Folder&)> setUp;
    const char* target;
    const char* refusal;  // null: written
    std::function<void(const Folder&)> check;
  } cases[] = {
      {"a new file", [](const Folder&) {}, "new.txt", nullptr,
       [&](const Folder& f) {
         EXPECT_EQ(readAll(f / "new.txt"), NEW);
         EXPECT_EQ(modeOf(f / "new.txt"), 0666u & ~currentUmask());
       }},
      {"an old file", [](const Folder& f) { writeText(f / "old.txt", "old"); }, "old.txt", nullptr,
       [&](const Folder& f) { EXPECT_EQ(readAll(f / "old.txt"), NEW); }},
      {"a link planted at the old temporary name",
       [](const Folder& f) {
         writeText(f / "victim", "precious");
         fs::create_symlink(f / "victim", f / "p.txt.part");
       },
       "p.txt", nullptr,
       [&](const Folder& f) {
         EXPECT_EQ(readAll(f / "victim"), "precious");
         EXPECT_TRUE(fs::is_symlink(f / "p.txt.part"));
         EXPECT_FALSE(fs::is_symlink(f / "p.txt"));
         EXPECT_EQ(readAll(f / "p.txt"), NEW);
       }},
      {"a link to a file",
       [](const Folder& f) {
         writeText(f / "victim", "old");
         fs::create_symlink("victim", f / "link.txt");
       },
       "link.txt", nullptr,
       [&](const Folder& f) {
         ASSERT_TRUE(fs::is_symlink(f / "link.txt"));
         EXPECT_EQ(fs::read_symlink(f / "link.txt"), "victim");
         EXPECT_EQ(readAll(f / "victim"), NEW);
       }},
      {"a link to a link to a file in another folder",
       [](const Folder& f) {
         fs::create_directory(f / "sub");
         writeText(f / "sub/file", "old");
         fs::create_symlink("sub/file", f / "first");
         fs::create_symlink(f / "first", f / "link.txt");
       },
       "link.txt", nullptr,
       [&](const Folder& f) {
         EXPECT_TRUE(fs::is_symlink(f / "link.txt"));
         EXPECT_TRUE(fs::is_symlink(f / "first"));
         EXPECT_EQ(readAll(f / "sub/file"), NEW);
       }},
      {"a link to nothing", [](const Folder& f) { fs::create_symlink(f / "missing", f / "link.txt"); }, "link.txt",
       "is a link to a missing file",
       [](const Folder& f) {
         EXPECT_TRUE(fs::is_symlink(f / "link.txt"));
         EXPECT_FALSE(fs::exists(f / "missing"));
       }},
      {"a folder", [](const Folder& f) { fs::create_directory(f / "dir.txt"); }, "dir.txt", "it is a directory",
       [](const Folder& f) { EXPECT_TRUE(fs::is_directory(f / "dir.txt")); }},
      {"a link to a folder",
       [](const Folder& f) {
         fs::create_directory(f / "dir");
         fs::create_symlink("dir", f / "link.txt");
       },
       "link.txt", "it is a directory", [](const Folder& f) { EXPECT_TRUE(fs::is_symlink(f / "link.txt")); }},
      // What a device such as /dev/null is to the writer.
      {"a pipe", [](const Folder& f) { ASSERT_EQ(mkfifo((f / "pipe.txt").c_str(), 0644), 0); }, "pipe.txt",
       "it is not a regular file", [](const Folder& f) { EXPECT_TRUE(fs::is_fifo(f / "pipe.txt")); }},
      {"a link to a pipe",
       [](const Folder& f) {
         ASSERT_EQ(mkfifo((f / "pipe").c_str(), 0644), 0);
         fs::create_symlink("pipe", f / "link.txt");
       },
       "link.txt", "it is not a regular file", [](const Folder& f) { EXPECT_TRUE(fs::is_fifo(f / "pipe")); }},
      {"a file of mode 0600",
       [](const Folder& f) {
         writeText(f / "secret.txt", "old");
         fs::permissions(f / "secret.txt", fs::perms(0600));
       },
       "secret.txt", nullptr,
       [&](const Folder& f) {
         EXPECT_EQ(readAll(f / "secret.txt"), NEW);
         EXPECT_EQ(modeOf(f / "secret.txt"), 0600u);
       }},
      {"a file of mode 0640 through a link",
       [](const Folder& f) {
         writeText(f / "shared", "old");
         fs::permissions(f / "shared", fs::perms(0640));
         fs::create_symlink("shared", f / "link.txt");
       },
       "link.txt", nullptr, [&](const Folder& f) { EXPECT_EQ(modeOf(f / "shared"), 0640u); }},
      {"a missing folder", [](const Folder&) {}, "nowhere/file.txt", "cannot create a file in the folder ",
       [](const Folder& f) { EXPECT_FALSE(fs::exists(f / "nowhere")); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Folder folder;
    c.setUp(folder);
    std::set<std::string> expected = entries(folder.path());
    const std::string target = (folder / c.target).string();
    std::string error;
    const bool written = replaceDataFile(target, NEW, error);
    EXPECT_EQ(written, c.refusal == nullptr) << error;
    if (c.refusal) {
      EXPECT_NE(error.find("cannot write " + target + ": "), std::string::npos) << error;
      EXPECT_NE(error.find(c.refusal), std::string::npos) << error;
    } else {
      expected.insert(c.target);
    }
    c.check(folder);
    // Nothing else is left behind, whether the write was done or refused.
    EXPECT_EQ(entries(folder.path()), expected);
  }
}

// The bytes are on the disk before the new name is, and the name after.
TEST(ReplaceDataFile, FlushesTheFileBeforeTheRenameAndTheFolderAfterIt) {
  const Folder folder;
  std::string error;
  events.clear();
  recording = true;
  const bool written = replaceDataFile((folder / "durable.txt").string(), "bytes", error);
  recording = false;
  EXPECT_TRUE(written) << error;
  EXPECT_EQ(events, (std::vector<std::string>{"fsync file", "rename", "fsync folder"}));
}

// A file the user may write in a folder the user may not write: it cannot
// be replaced whole, and the message says where the fault lies; a file the
// user may not write is not replaced either, even in a folder the user may
// write.
TEST(ReplaceDataFile, PermissionsOfTheFileAndItsFolderAreHonoured) {
  struct Case {
    const char* name;
    unsigned folderMode, fileMode;
    bool folderOwned;  // by the unprivileged user
    std::string refusal;
  } cases[] = {
      {"a folder that cannot be written, a file that can", 0755, 0644, false, "cannot create a file in the folder "},
      {"a file that cannot be written in a folder that can", 0755, 0444, true, "Permission denied"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Folder folder;
    const fs::path dir = folder / "data", file = dir / "weights.txt";
    fs::create_directory(dir);
    writeText(file, "old");
    ASSERT_EQ(chmod(dir.c_str(), c.folderMode), 0);
    ASSERT_EQ(chmod(file.c_str(), c.fileMode), 0);
    if (geteuid() == 0) {
      ASSERT_EQ(chown(file.c_str(), test::unprivilegedUser(), test::unprivilegedGroup()), 0);
      if (c.folderOwned) {
        ASSERT_EQ(chown(dir.c_str(), test::unprivilegedUser(), test::unprivilegedGroup()), 0);
      }
    } else if (!c.folderOwned) {
      ASSERT_EQ(chmod(dir.c_str(), 0555), 0);
    }
    const test::UnprivilegedRun r = test::runUnprivileged([&](std::string& message) {
      return replaceDataFile(file.string(), "new", message) ? 0 : 1;
    });
    chmod(dir.c_str(), 0755);
    if (!r.ran) GTEST_SKIP() << "the permission cases need a user without privileges: " << r.message;
    EXPECT_EQ(r.status, 1) << r.message;
    EXPECT_NE(r.message.find("cannot write " + file.string() + ": "), std::string::npos) << r.message;
    EXPECT_NE(r.message.find(c.refusal), std::string::npos) << r.message;
    if (c.refusal.find("folder") != std::string::npos) {
      EXPECT_NE(r.message.find("folder " + dir.string() + ": Permission denied"), std::string::npos) << r.message;
    }
    EXPECT_EQ(readAll(file), "old");
    EXPECT_EQ(entries(dir), (std::set<std::string>{"weights.txt"}));
  }
}

// Every name the folder takes can be written, up to the longest: the new
// file made beside it must have a name the folder takes too. One byte more
// and the folder refuses the name itself.
TEST(ReplaceDataFile, WritesEveryNameTheFolderTakes) {
  const Folder folder;
  const long longest = pathconf(folder.path().c_str(), _PC_NAME_MAX);
  ASSERT_GT(longest, 16);
  const auto taken = [&](const std::string& name) {
    const int fd = ::open((folder / name).c_str(), O_WRONLY | O_CREAT | O_EXCL, 0644);
    if (fd < 0) return false;
    ::close(fd);
    ::unlink((folder / name).c_str());
    return true;
  };
  for (const long length : {longest - 12, longest - 11, longest - 6, longest - 1, longest}) {
    SCOPED_TRACE(length);
    const std::string name = std::string(static_cast<size_t>(length) - 4, 'w') + ".csa";
    ASSERT_TRUE(taken(name));
    const std::string target = (folder / name).string();
    for (const std::string bytes : {"first", "second"}) {
      std::string error;
      EXPECT_TRUE(replaceDataFile(target, bytes, error)) << error;
      EXPECT_EQ(readAll(target), bytes);
      EXPECT_EQ(entries(folder.path()), std::set<std::string>{name});
    }
    fs::remove(target);
  }
  const std::string tooLong(static_cast<size_t>(longest) + 1, 'w');
  ASSERT_FALSE(taken(tooLong));
  std::string error;
  EXPECT_FALSE(replaceDataFile((folder / tooLong).string(), "bytes", error));
  EXPECT_NE(error.find(std::strerror(ENAMETOOLONG)), std::string::npos) << error;
  EXPECT_TRUE(entries(folder.path()).empty());
}

// A link in a folder that everybody may write but only owners may clean
// (sticky and world-writable, as /tmp) is followed only when its owner is
// the writer or the folder's owner: anyone else could have planted it to
// make the writer overwrite a file of the writer's own. Elsewhere, and for
// those two owners, a link is written through as always.
TEST(ReplaceDataFile, FollowsALinkInASharedFolderOnlyWhenTheWriterOrTheFolderOwnerMadeIt) {
  const uid_t writer = test::otherUnprivilegedUser(), other = test::unprivilegedUser();
  if (writer == 0)
    GTEST_SKIP() << "the shared-folder cases need root, to run them as two users without privileges";
  enum Owner { ROOT, WRITER, OTHER };
  const auto uidOf = [&](Owner o) { return o == ROOT ? 0 : o == WRITER ? writer : other; };
  struct Case {
    const char* name;
    unsigned folderMode;
    Owner folderOwner, linkOwner;
    bool throughOwnLink;  // the writer names a link of its own to the planted one
    bool followed;
  } cases[] = {
      {"another user's link in a sticky world-writable folder", 01777, ROOT, OTHER, false, false},
      {"the writer's own link there", 01777, ROOT, WRITER, false, true},
      {"the folder owner's link there", 01777, OTHER, OTHER, false, true},
      {"another user's link in a world-writable folder that is not sticky", 0777, ROOT, OTHER, false, true},
      {"another user's link in a sticky folder reached through the writer's link", 01777, ROOT, OTHER, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Folder folder;
    ASSERT_EQ(chmod(folder.path().c_str(), 0755), 0);
    const fs::path own = folder / "own", victim = own / "private.txt", shared = folder / "shared",
                   planted = shared / "out.txt", mine = own / "mine.txt";
    fs::create_directory(own);
    writeText(victim, "precious");
    for (const fs::path& p : {own, victim}) ASSERT_EQ(chown(p.c_str(), writer, writer), 0);
    ASSERT_EQ(chmod(own.c_str(), 0700), 0);
    ASSERT_EQ(chmod(victim.c_str(), 0600), 0);
    fs::create_directory(shared);
    ASSERT_EQ(chown(shared.c_str(), uidOf(c.folderOwner), uidOf(c.folderOwner)), 0);
    ASSERT_EQ(chmod(shared.c_str(), c.folderMode), 0);
    // Each link is made by its owner.
    const auto link = [&](const fs::path& to, const fs::path& at, uid_t owner) {
      const test::UnprivilegedRun r = test::runInChild(
          [&](std::string& message) {
            if (::symlink(to.c_str(), at.c_str()) == 0) return 0;
            message = std::strerror(errno);
            return 1;
          },
          owner != 0, 60, owner, owner);
      return r.ran && r.status == 0 ? std::string() : "cannot make the link " + at.string() + ": " + r.message;
    };
    ASSERT_EQ(link(victim, planted, uidOf(c.linkOwner)), "");
    if (c.throughOwnLink) {
      ASSERT_EQ(link(planted, mine, writer), "");
    }
    const std::string target = (c.throughOwnLink ? mine : planted).string();
    const test::UnprivilegedRun r = test::runInChild(
        [&](std::string& message) { return replaceDataFile(target, "new", message) ? 0 : 1; }, true, 60, writer,
        writer);
    ASSERT_TRUE(r.ran) << r.message;
    EXPECT_TRUE(fs::is_symlink(planted));
    EXPECT_EQ(readAll(victim), c.followed ? "new" : "precious");
    if (c.followed) {
      EXPECT_EQ(r.status, 0) << r.message;
    } else {
      EXPECT_EQ(r.status, 1);
      EXPECT_EQ(r.message, "cannot write " + target + ": the link " + planted.string() + " in the shared folder " +
                               shared.string() + " belongs to another user");
    }
    EXPECT_EQ(entries(own), c.throughOwnLink ? (std::set<std::string>{"mine.txt", "private.txt"})
                                             : std::set<std::string>{"private.txt"});
    EXPECT_EQ(entries(shared), std::set<std::string>{"out.txt"});
  }
}

}  // namespace
}  // namespace kiv::misc
