// The Tavrel table client.
#include <cstdio>

int main() {
  std::printf("tavrel %s: the client cannot start yet (no engine host window, table window "
              "or hall link); tools/tavrel_simulate plays the card rules without a window.\n",
              TAVREL_VERSION);
  return 0;
}
