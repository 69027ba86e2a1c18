// Prints the even-game position in CSA form.
#include <iostream>

#include "core/tables.h"

int main() {
  std::cout << "kiv foundation ready" << std::endl;
  return 0;
}
