/* Preloaded into the client by bench_client_rest (LD_PRELOAD): writes to the
 * file named by TAVREL_BENCH_FRAME_FILE the milliseconds from the process's
 * start to the first picture of a window of at least 400x300 that reached
 * the screen (the table's window; tooltips and boxes are smaller), the
 * window's size and the process's CPU milliseconds until then.  Every call
 * goes on to SDL unchanged. */
#define _GNU_SOURCE
#include <SDL.h>
#include <dlfcn.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>
#include <unistd.h>

static int g_noted;

/* Milliseconds since the process started: its start tick against the boot
 * clock now. */
static double ms_since_start(void) {
  char buf[1024];
  FILE* f = fopen("/proc/self/stat", "r");
  if (!f) return -1;
  size_t n = fread(buf, 1, sizeof buf - 1, f);
  fclose(f);
  buf[n] = 0;
  const char* p = strrchr(buf, ')');
  if (!p) return -1;
  unsigned long long start = 0;
  /* Field 22 (starttime); the text after ')' begins with field 3. */
  int field = 2;
  for (const char* q = p + 1; *q; ++q) {
    if (*q == ' ' && ++field == 22) {
      start = strtoull(q + 1, NULL, 10);
      break;
    }
  }
  struct timespec now;
  clock_gettime(CLOCK_BOOTTIME, &now);
  return (now.tv_sec + now.tv_nsec / 1e9) * 1000.0 - start * 1000.0 / sysconf(_SC_CLK_TCK);
}

static void note(SDL_Window* window) {
  if (g_noted) return;
  int w = 0, h = 0;
  SDL_GetWindowSize(window, &w, &h);
  if (w < 400 || h < 300) return;
  g_noted = 1;
  const char* path = getenv("TAVREL_BENCH_FRAME_FILE");
  if (!path) return;
  FILE* f = fopen(path, "w");
  if (!f) return;
  struct timespec cpu;
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &cpu);
  fprintf(f, "%.1f %d %d %.1f\n", ms_since_start(), w, h, cpu.tv_sec * 1000.0 + cpu.tv_nsec / 1e6);
  fclose(f);
}

int SDL_UpdateWindowSurfaceRects(SDL_Window* window, const SDL_Rect* rects, int count) {
  static int (*real)(SDL_Window*, const SDL_Rect*, int);
  if (!real) *(void**)&real = dlsym(RTLD_NEXT, "SDL_UpdateWindowSurfaceRects");
  int r = real(window, rects, count);
  if (r == 0) note(window);
  return r;
}

int SDL_UpdateWindowSurface(SDL_Window* window) {
  static int (*real)(SDL_Window*);
  if (!real) *(void**)&real = dlsym(RTLD_NEXT, "SDL_UpdateWindowSurface");
  int r = real(window);
  if (r == 0) note(window);
  return r;
}
