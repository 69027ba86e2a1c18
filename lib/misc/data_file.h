// Reading and writing whole data files with the reason of a failure, for
// every loader and writer of the library's data files.
#ifndef KIV_MISC_DATA_FILE_H
#define KIV_MISC_DATA_FILE_H

#include <cstdint>
#include <string>

namespace kiv::misc {

// Reads at most `limit` bytes of the regular file `path` into `bytes` and its
// whole size into `size`. False, with the reason in `error` ("cannot read
// PATH: No such file or directory", "PATH is a directory", ...), for anything
// but a readable regular file: a pipe or a device would block or never end.
bool readDataFile(const std::string& path, std::string& bytes, std::string& error,
                  std::uintmax_t limit = UINTMAX_MAX, std::uintmax_t* size = nullptr);

// Writes `bytes` to PATH.part and renames it over `path`, so that a failed
// write (a full disk, a file-size limit) leaves the old file whole. False,
// with the reason in `error`, when anything fails; the temporary file is
// then removed.
bool replaceDataFile(const std::string& path, const std::string& bytes, std::string& error);

}  // namespace kiv::misc

#endif
