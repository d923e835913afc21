/* The keyboard and pointer of the Wayland tests, for a compositor that offers virtual input devices
 * (sway): one virtual keyboard, with the standard US keymap as a real keyboard has, and one virtual
 * pointer, both kept for the whole run, so that the seat has them from before the program's window
 * maps and never loses them between two inputs, and the program sees one keymap throughout. Driven by
 * commands read from standard input, one a line:
 *   move X Y          the pointer to (X, Y) of the output, in its pixels
 *   click BUTTON [N]  press and release BUTTON (left, middle, right, back, forward) N times (1)
 *   key KEY...        press and release each key in turn, by its keysym's name (Return, Escape, Tab,
 *                     Down, F5, a ...)
 *   keydown KEY       press only (a modifier held for the keys after it); keyup KEY, release only
 * After each command has reached the compositor (a round trip) the tool prints "ok", or "error ..."
 * for a command it does not understand; it ends at the end of its input. Exit 1 when the compositor
 * offers no virtual input. */
#define _GNU_SOURCE
#include <linux/input-event-codes.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/mman.h>
#include <time.h>
#include <unistd.h>
#include <wayland-client.h>
#include <xkbcommon/xkbcommon.h>

#include "virtual-input-client-protocol.h"

struct Tool {
  struct wl_seat* seat;
  struct wl_output* output;
  struct zwlr_virtual_pointer_manager_v1* pointers;
  struct zwp_virtual_keyboard_manager_v1* keyboards;
  int width, height;
  struct zwlr_virtual_pointer_v1* pointer;
  struct zwp_virtual_keyboard_v1* keyboard;
  struct xkb_keymap* keymap;
  struct xkb_state* state;
};

static void OnMode(void* data, struct wl_output* output, uint32_t flags, int32_t width, int32_t height,
                   int32_t refresh) {
  (void)output, (void)refresh;
  struct Tool* tool = data;
  if (flags & WL_OUTPUT_MODE_CURRENT) tool->width = width, tool->height = height;
}
static void OnGeometry(void* data, struct wl_output* output, int32_t x, int32_t y, int32_t w, int32_t h,
                       int32_t subpixel, const char* make, const char* model, int32_t transform) {
  (void)data, (void)output, (void)x, (void)y, (void)w, (void)h, (void)subpixel, (void)make, (void)model,
      (void)transform;
}
static const struct wl_output_listener kOutputListener = {.geometry = OnGeometry, .mode = OnMode};

static void OnGlobal(void* data, struct wl_registry* registry, uint32_t name, const char* interface,
                     uint32_t version) {
  (void)version;
  struct Tool* tool = data;
  if (strcmp(interface, wl_seat_interface.name) == 0 && !tool->seat) {
    tool->seat = wl_registry_bind(registry, name, &wl_seat_interface, 1);
  } else if (strcmp(interface, wl_output_interface.name) == 0 && !tool->output) {
    tool->output = wl_registry_bind(registry, name, &wl_output_interface, 1);
    wl_output_add_listener(tool->output, &kOutputListener, tool);
  } else if (strcmp(interface, zwlr_virtual_pointer_manager_v1_interface.name) == 0) {
    tool->pointers = wl_registry_bind(registry, name, &zwlr_virtual_pointer_manager_v1_interface, 1);
  } else if (strcmp(interface, zwp_virtual_keyboard_manager_v1_interface.name) == 0) {
    tool->keyboards = wl_registry_bind(registry, name, &zwp_virtual_keyboard_manager_v1_interface, 1);
  }
}
static void OnGlobalRemove(void* data, struct wl_registry* registry, uint32_t name) {
  (void)data, (void)registry, (void)name;
}
static const struct wl_registry_listener kRegistryListener = {OnGlobal, OnGlobalRemove};

static uint32_t NowMs(void) {
  struct timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);
  return (uint32_t)(now.tv_sec * 1000 + now.tv_nsec / 1000000);
}

static int ButtonCode(const char* name) {
  if (strcmp(name, "left") == 0) return BTN_LEFT;
  if (strcmp(name, "middle") == 0) return BTN_MIDDLE;
  if (strcmp(name, "right") == 0) return BTN_RIGHT;
  if (strcmp(name, "back") == 0) return BTN_SIDE;
  if (strcmp(name, "forward") == 0) return BTN_EXTRA;
  return -1;
}

static void Button(struct Tool* tool, int code, int pressed) {
  zwlr_virtual_pointer_v1_button(tool->pointer, NowMs(), (uint32_t)code,
                                 pressed ? WL_POINTER_BUTTON_STATE_PRESSED : WL_POINTER_BUTTON_STATE_RELEASED);
  zwlr_virtual_pointer_v1_frame(tool->pointer);
}

/* The keyboard's keymap, the one xkbcommon builds for a US keyboard, handed to the compositor as the
 * protocol asks: a file of the keymap's text with its terminating zero. */
static int SetUpKeyboard(struct Tool* tool) {
  struct xkb_context* context = xkb_context_new(XKB_CONTEXT_NO_FLAGS);
  const struct xkb_rule_names names = {"evdev", "pc105", "us", "", ""};
  tool->keymap = context ? xkb_keymap_new_from_names(context, &names, XKB_KEYMAP_COMPILE_NO_FLAGS) : NULL;
  if (!tool->keymap) return 0;
  tool->state = xkb_state_new(tool->keymap);
  char* text = xkb_keymap_get_as_string(tool->keymap, XKB_KEYMAP_FORMAT_TEXT_V1);
  const size_t size = strlen(text) + 1;
  const int fd = memfd_create("keymap", MFD_CLOEXEC);
  if (fd < 0 || write(fd, text, size) != (ssize_t)size) return 0;
  free(text);
  tool->keyboard = zwp_virtual_keyboard_manager_v1_create_virtual_keyboard(tool->keyboards, tool->seat);
  zwp_virtual_keyboard_v1_keymap(tool->keyboard, WL_KEYBOARD_KEYMAP_FORMAT_XKB_V1, fd, (uint32_t)size);
  close(fd);
  return 1;
}

/* The key that gives `keysym` on the keymap's first layout without a modifier; 0 when none does. */
static xkb_keycode_t KeyFor(struct Tool* tool, const char* name) {
  const xkb_keysym_t wanted = xkb_keysym_from_name(name, XKB_KEYSYM_NO_FLAGS);
  if (wanted == XKB_KEY_NoSymbol) return 0;
  for (xkb_keycode_t key = xkb_keymap_min_keycode(tool->keymap); key <= xkb_keymap_max_keycode(tool->keymap);
       ++key) {
    const xkb_keysym_t* syms = NULL;
    const int count = xkb_keymap_key_get_syms_by_level(tool->keymap, key, 0, 0, &syms);
    for (int i = 0; i < count; ++i) {
      if (syms[i] == wanted) return key;
    }
  }
  return 0;
}

static void Key(struct Tool* tool, xkb_keycode_t key, int pressed) {
  /* The protocol names keys as the kernel does, 8 below xkb's codes. */
  zwp_virtual_keyboard_v1_key(tool->keyboard, NowMs(), key - 8,
                              pressed ? WL_KEYBOARD_KEY_STATE_PRESSED : WL_KEYBOARD_KEY_STATE_RELEASED);
  xkb_state_update_key(tool->state, key, pressed ? XKB_KEY_DOWN : XKB_KEY_UP);
  zwp_virtual_keyboard_v1_modifiers(tool->keyboard, xkb_state_serialize_mods(tool->state, XKB_STATE_MODS_DEPRESSED),
                                    xkb_state_serialize_mods(tool->state, XKB_STATE_MODS_LATCHED),
                                    xkb_state_serialize_mods(tool->state, XKB_STATE_MODS_LOCKED),
                                    xkb_state_serialize_layout(tool->state, XKB_STATE_LAYOUT_EFFECTIVE));
}

/* One command; whether it was understood. */
static int Run(struct Tool* tool, struct wl_display* display, char* line) {
  char command[32] = "", argument[64] = "";
  int x = 0, y = 0, count = 1;
  if (sscanf(line, "move %d %d", &x, &y) == 2) {
    if (x < 0 || y < 0 || x > tool->width || y > tool->height) return 0;
    zwlr_virtual_pointer_v1_motion_absolute(tool->pointer, NowMs(), (uint32_t)x, (uint32_t)y,
                                            (uint32_t)tool->width, (uint32_t)tool->height);
    zwlr_virtual_pointer_v1_frame(tool->pointer);
    return 1;
  }
  if (sscanf(line, "%31s %63s %d", command, argument, &count) < 2) return 0;
  if (strcmp(command, "click") == 0 && ButtonCode(argument) >= 0) {
    for (int i = 0; i < count; ++i) {
      Button(tool, ButtonCode(argument), 1);
      wl_display_roundtrip(display);
      Button(tool, ButtonCode(argument), 0);
      wl_display_roundtrip(display);
      /* Two clicks make a double click when they come within the desktop's time for one. */
      if (i + 1 < count) usleep(60000);
    }
    return 1;
  }
  if (strcmp(command, "key") == 0) {
    for (char* name = strtok(line + 4, " \t\n"); name; name = strtok(NULL, " \t\n")) {
      const xkb_keycode_t key = KeyFor(tool, name);
      if (!key) return 0;
      Key(tool, key, 1);
      wl_display_roundtrip(display);
      Key(tool, key, 0);
      wl_display_roundtrip(display);
    }
    return 1;
  }
  if (strcmp(command, "keydown") == 0 || strcmp(command, "keyup") == 0) {
    const xkb_keycode_t key = KeyFor(tool, argument);
    if (!key) return 0;
    Key(tool, key, strcmp(command, "keydown") == 0);
    return 1;
  }
  return 0;
}

int main(void) {
  struct Tool tool = {0};
  struct wl_display* display = wl_display_connect(NULL);
  if (!display) {
    fprintf(stderr, "wayland_input_tool: no Wayland display\n");
    return 1;
  }
  struct wl_registry* registry = wl_display_get_registry(display);
  wl_registry_add_listener(registry, &kRegistryListener, &tool);
  wl_display_roundtrip(display);
  wl_display_roundtrip(display);
  if (!tool.pointers || !tool.keyboards || !tool.seat || tool.width <= 0 || tool.height <= 0) {
    fprintf(stderr, "wayland_input_tool: the compositor offers no virtual pointer or keyboard (or no output)\n");
    return 1;
  }
  tool.pointer = zwlr_virtual_pointer_manager_v1_create_virtual_pointer(tool.pointers, tool.seat);
  if (!SetUpKeyboard(&tool)) {
    fprintf(stderr, "wayland_input_tool: no US keymap from xkbcommon\n");
    return 1;
  }
  wl_display_roundtrip(display);
  setvbuf(stdout, NULL, _IOLBF, 0);

  char line[256];
  while (fgets(line, sizeof line, stdin)) {
    char copy[256];
    memcpy(copy, line, sizeof copy);
    const int ok = Run(&tool, display, line);
    if (wl_display_roundtrip(display) < 0) {
      fprintf(stderr, "wayland_input_tool: the compositor went away\n");
      return 1;
    }
    if (ok)
      printf("ok\n");
    else
      printf("error: %s", copy);
  }
  wl_display_disconnect(display);
  return 0;
}
