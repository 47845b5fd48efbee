// Kestrin <input.svg> <output.xml>
#include <iostream>
#include <string>
#include <vector>

#include "app/kestrin.h"

int main(int argc, char** argv) {
  std::ios::sync_with_stdio(false);
  const std::vector<std::string> parameters(argv + (argc > 0 ? 1 : 0), argv + argc);
  const int code = kestrin::RunProcess(parameters, std::cout);
  std::cout.flush();
  return code;
}
