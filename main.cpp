// The Tavrel table client.
#include <cstdio>

int main() {
  std::printf("tavrel %s: the table window, server connection and hall link are not built yet; "
              "nothing to run.\n",
              TAVREL_VERSION);
  return 0;
}
