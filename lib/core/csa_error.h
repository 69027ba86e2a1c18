// The error of the CSA notation: the readers of CSA text and the basic
// position throw it for text or piece placements they cannot accept.
#ifndef KIV_CORE_CSA_ERROR_H
#define KIV_CORE_CSA_ERROR_H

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
