/* Waits for the first window mapped on the X display and prints when it was
 * mapped, in nanoseconds since the epoch. Prints "ready" once it listens, so
 * the caller can start the program under test without a race. */
#include <X11/Xlib.h>
#include <stdio.h>
#include <time.h>

int main(void) {
  Display* display = XOpenDisplay(NULL);
  if (!display) {
    fprintf(stderr, "map_watch: cannot open display\n");
    return 1;
  }
  XSelectInput(display, DefaultRootWindow(display), SubstructureNotifyMask);
  XSync(display, False);
  printf("ready\n");
  fflush(stdout);
  for (;;) {
    XEvent event;
    XNextEvent(display, &event);
    if (event.type == MapNotify) {
      struct timespec now;
      clock_gettime(CLOCK_REALTIME, &now);
      printf("%lld\n", (long long)now.tv_sec * 1000000000LL + now.tv_nsec);
      fflush(stdout);
      return 0;
    }
  }
}
