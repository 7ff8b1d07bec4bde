// Watches an X display until given colours appear, and prints the moment (CLOCK_MONOTONIC, milliseconds,
// the clock Node's process.hrtime reads) or "timeout". Each check is "WxH+X+Y=RRGGBB": some pixel of the
// region has the colour. All checks must hold in one look at the screen.
//   x11-watch TIMEOUT_MS CHECK...
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <stdio.h>
#include <stdlib.h>
#include <time.h>

typedef struct {
  int w, h, x, y;
  unsigned long rgb;
} Check;

static double now_ms(void) {
  struct timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return t.tv_sec * 1000.0 + t.tv_nsec / 1e6;
}

static int holds(Display* display, Window root, const Check* c) {
  XImage* image = XGetImage(display, root, c->x, c->y, c->w, c->h, AllPlanes, ZPixmap);
  if (!image) return 0;
  int found = 0;
  for (int y = 0; y < c->h && !found; y++) {
    for (int x = 0; x < c->w && !found; x++) found = (XGetPixel(image, x, y) & 0xffffff) == c->rgb;
  }
  XDestroyImage(image);
  return found;
}

int main(int argc, char** argv) {
  if (argc < 3) {
    fprintf(stderr, "usage: x11-watch TIMEOUT_MS WxH+X+Y=RRGGBB...\n");
    return 2;
  }
  Display* display = XOpenDisplay(NULL);
  if (!display) return 2;
  Window root = DefaultRootWindow(display);
  int n = argc - 2;
  Check* checks = calloc(n, sizeof *checks);
  for (int i = 0; i < n; i++) {
    if (sscanf(argv[i + 2], "%dx%d+%d+%d=%lx", &checks[i].w, &checks[i].h, &checks[i].x, &checks[i].y,
               &checks[i].rgb) != 5) {
      fprintf(stderr, "not a check: %s\n", argv[i + 2]);
      return 2;
    }
  }
  double end = now_ms() + atof(argv[1]);
  while (now_ms() < end) {
    int all = 1;
    for (int i = 0; i < n && all; i++) all = holds(display, root, &checks[i]);
    if (all) {
      printf("%.1f\n", now_ms());
      return 0;
    }
    struct timespec pause = {0, 5 * 1000 * 1000};
    nanosleep(&pause, NULL);
  }
  printf("timeout\n");
  return 1;
}
