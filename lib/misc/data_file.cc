#include "misc/data_file.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>

namespace kiv::misc {

bool readDataFile(const std::string& path, std::string& bytes, std::string& error, std::uintmax_t limit,
                  std::uintmax_t* size) {
  namespace fs = std::filesystem;
  bytes.clear();
  std::error_code ec;
  const fs::file_status status = fs::status(path, ec);
  if (ec) {
    error = "cannot read " + path + ": " + ec.message();
    return false;
  }
  if (fs::is_directory(status)) {
    error = path + " is a directory";
    return false;
  }
  if (!fs::is_regular_file(status)) {
    error = path + " is not a regular file";
    return false;
  }
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) {
    error = "cannot read " + path + ": " + std::strerror(errno);
    return false;
  }
  char buffer[1 << 16];
  while (bytes.size() < limit) {
    const size_t n = std::fread(buffer, 1, static_cast<size_t>(std::min<std::uintmax_t>(sizeof buffer, limit - bytes.size())), f);
    if (n == 0) break;
    bytes.append(buffer, n);
  }
  const bool failed = std::ferror(f) != 0;
  const int readErrno = errno;
  std::fclose(f);
  if (failed) {
    error = "cannot read " + path + ": " + std::strerror(readErrno);
    return false;
  }
  if (size) {
    *size = fs::file_size(path, ec);
    if (ec) *size = bytes.size();
  }
  return true;
}

bool replaceDataFile(const std::string& path, const std::string& bytes, std::string& error) {
  const std::string temporary = path + ".part";
  std::FILE* f = std::fopen(temporary.c_str(), "wb");
  if (!f) {
    error = "cannot write " + temporary + ": " + std::strerror(errno);
    return false;
  }
  const bool written = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  const int writeErrno = errno;
  const bool closed = std::fclose(f) == 0;
  if (!written || !closed) {
    error = "cannot write " + temporary + ": " + std::strerror(written ? errno : writeErrno);
    std::remove(temporary.c_str());
    return false;
  }
  std::error_code ec;
  std::filesystem::rename(temporary, path, ec);
  if (ec) {
    error = "cannot rename " + temporary + " to " + path + ": " + ec.message();
    std::remove(temporary.c_str());
    return false;
  }
  return true;
}

}  // namespace kiv::misc
