// Runs a function when the scope ends, also when an exception leaves it.
#ifndef KIV_MISC_SCOPE_EXIT_H
#define KIV_MISC_SCOPE_EXIT_H

#include <utility>

namespace kiv::misc {

template <typename F>
class ScopeExit {
  F f;

 public:
  explicit ScopeExit(F fn) : f(std::move(fn)) {}
  ~ScopeExit() { f(); }
  ScopeExit(const ScopeExit&) = delete;
  ScopeExit& operator=(const ScopeExit&) = delete;
};

}  // namespace kiv::misc

#endif
