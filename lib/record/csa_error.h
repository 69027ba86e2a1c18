// The error every CSA reader throws for text it cannot accept.
#ifndef KIV_RECORD_CSA_ERROR_H
#define KIV_RECORD_CSA_ERROR_H

#include <stdexcept>
#include <string>

namespace kiv::record::csa {

class CsaIOError : public std::runtime_error {
 public:
  explicit CsaIOError(const std::string& message) : std::runtime_error(message) {}
  explicit CsaIOError(const char* message) : std::runtime_error(message) {}
};

}  // namespace kiv::record::csa

#endif
