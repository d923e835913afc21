/* Small X client for the end-to-end tests, which run the real program without a window manager:
 *   x_window_tool wait TITLE SECONDS   prints the id of a mapped window whose title is TITLE
 *   x_window_tool close WINDOW         asks the window to close, as its close box would
 *   x_window_tool ping WINDOW SECONDS  waits until the window's program answers a ping (_NET_WM_PING)
 *   x_window_tool count TITLE          prints how many mapped windows have the title TITLE
 *   x_window_tool startup ID SECONDS   prints "listening", then waits until a program says that the start
 *                                      with the start-up notification ID is complete, as a desktop's
 *                                      launcher waits for it
 * Exit 1 when no such window appeared, or no answer came, in time.
 *
 * A program answers a ping from its event loop, so the answer shows that it has handled every event
 * it had before the ping: what it was going to do on them (show a window, say) has been done by then.
 * The tests wait for the answer where the point is that something did not happen. */
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>
#include <unistd.h>

static int TitleIs(Display* display, Window window, const char* title) {
  Atom utf8 = XInternAtom(display, "UTF8_STRING", False);
  Atom net_name = XInternAtom(display, "_NET_WM_NAME", False);
  Atom type;
  int format;
  unsigned long count, after;
  unsigned char* value = NULL;
  int same = 0;
  if (XGetWindowProperty(display, window, net_name, 0, 1024, False, utf8, &type, &format, &count, &after,
                         &value) == Success &&
      value != NULL) {
    same = strcmp((const char*)value, title) == 0;
    XFree(value);
  }
  return same;
}

/* The first mapped window titled `title`, and how many there are in `many` when it is not NULL. */
static Window FindMapped(Display* display, Window parent, const char* title, int* many) {
  Window root, up, *children = NULL;
  unsigned int count = 0;
  Window found = 0;
  if (many) *many = 0;
  if (!XQueryTree(display, parent, &root, &up, &children, &count)) return 0;
  for (unsigned int i = 0; i < count && (found == 0 || many); ++i) {
    XWindowAttributes attributes;
    if (XGetWindowAttributes(display, children[i], &attributes) && attributes.map_state == IsViewable &&
        TitleIs(display, children[i], title)) {
      if (found == 0) found = children[i];
      if (many) ++*many;
    }
  }
  if (children) XFree(children);
  return found;
}

/* The start-up notification protocol: a message is text sent to the root window in pieces of 20 bytes,
 * the first as _NET_STARTUP_INFO_BEGIN, the rest as _NET_STARTUP_INFO, up to a NUL byte; the sender's
 * window tells one message from another. A program ends its start with `remove: ID="..."`. */
static int WaitForStartupComplete(Display* display, const char* id, int seconds) {
  Window root = DefaultRootWindow(display);
  Atom begin = XInternAtom(display, "_NET_STARTUP_INFO_BEGIN", False);
  Atom more = XInternAtom(display, "_NET_STARTUP_INFO", False);
  char expected[512];
  snprintf(expected, sizeof expected, "remove: ID=\"%s\"", id);
  XSelectInput(display, root, PropertyChangeMask);
  XSync(display, False);
  printf("listening\n");
  fflush(stdout);
  char text[4096];
  size_t length = 0;
  Window sender = 0;
  const time_t limit = time(NULL) + seconds;
  while (time(NULL) <= limit) {
    while (XPending(display) > 0) {
      XEvent event;
      XNextEvent(display, &event);
      if (event.type != ClientMessage || event.xclient.format != 8) continue;
      if (event.xclient.message_type == begin) {
        length = 0;
        sender = event.xclient.window;
      } else if (event.xclient.message_type != more || event.xclient.window != sender) {
        continue;
      }
      for (int i = 0; i < 20; ++i) {
        const char byte = event.xclient.data.b[i];
        if (length < sizeof text - 1) text[length++] = byte;
        if (byte != 0) continue;
        printf("%s\n", text);
        fflush(stdout);
        if (strncmp(text, expected, strlen(expected)) == 0) return 0;
        length = 0;
        break;
      }
    }
    usleep(20000);
  }
  return 1;
}

/* A window may be destroyed between the listing and the look at it (the error box, the engine's own
 * windows): the call then fails and the window is passed over, instead of Xlib ending the tool. */
static int IgnoreError(Display* display, XErrorEvent* error) {
  (void)display;
  (void)error;
  return 0;
}

int main(int argc, char** argv) {
  XSetErrorHandler(IgnoreError);
  Display* display = XOpenDisplay(NULL);
  if (display == NULL || argc < 3) {
    fprintf(stderr,
            "usage: x_window_tool wait TITLE SECONDS | close WINDOW | ping WINDOW SECONDS | count TITLE |"
            " startup ID SECONDS (needs DISPLAY)\n");
    return 2;
  }
  if (strcmp(argv[1], "wait") == 0 && argc == 4) {
    const time_t limit = time(NULL) + atoi(argv[3]);
    while (time(NULL) <= limit) {
      Window window = FindMapped(display, DefaultRootWindow(display), argv[2], NULL);
      if (window != 0) {
        printf("%lu\n", (unsigned long)window);
        return 0;
      }
      usleep(20000);
    }
    return 1;
  }
  if (strcmp(argv[1], "count") == 0 && argc == 3) {
    int many = 0;
    FindMapped(display, DefaultRootWindow(display), argv[2], &many);
    printf("%d\n", many);
    return 0;
  }
  if (strcmp(argv[1], "startup") == 0 && argc == 4) {
    return WaitForStartupComplete(display, argv[2], atoi(argv[3]));
  }
  if (strcmp(argv[1], "ping") == 0 && argc == 4) {
    Window window = (Window)strtoul(argv[2], NULL, 0);
    Window root = DefaultRootWindow(display);
    Atom protocols = XInternAtom(display, "WM_PROTOCOLS", False);
    Atom ping = XInternAtom(display, "_NET_WM_PING", False);
    /* The answer is the same message sent back to the root window, for a window manager's eyes: any
     * client listening there sees it. The stamp tells our ping from another. */
    const long stamp = (long)getpid();
    XSelectInput(display, root, SubstructureNotifyMask);
    XEvent event;
    memset(&event, 0, sizeof event);
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = protocols;
    event.xclient.format = 32;
    event.xclient.data.l[0] = (long)ping;
    event.xclient.data.l[1] = stamp;
    event.xclient.data.l[2] = (long)window;
    XSendEvent(display, window, False, NoEventMask, &event);
    XSync(display, False);
    const time_t limit = time(NULL) + atoi(argv[3]);
    while (time(NULL) <= limit) {
      while (XPending(display) > 0) {
        XEvent answer;
        XNextEvent(display, &answer);
        if (answer.type == ClientMessage && answer.xclient.message_type == protocols &&
            (Atom)answer.xclient.data.l[0] == ping && answer.xclient.data.l[1] == stamp &&
            (Window)answer.xclient.data.l[2] == window) {
          return 0;
        }
      }
      usleep(20000);
    }
    return 1;
  }
  if (strcmp(argv[1], "close") == 0) {
    Window window = (Window)strtoul(argv[2], NULL, 0);
    XEvent event;
    memset(&event, 0, sizeof event);
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = (long)XInternAtom(display, "WM_DELETE_WINDOW", False);
    event.xclient.data.l[1] = CurrentTime;
    XSendEvent(display, window, False, NoEventMask, &event);
    /* Wait until the server has taken the request. An X server that finds a client already hung up
     * closes it without reading what it sent last, so a request only flushed before exiting is
     * lost whenever the server is busy (as while the program starts its web engine), and the
     * program never hears of the close. */
    XSync(display, False);
    return 0;
  }
  return 2;
}
