// The part of Xlib's public interface that the Windows build implements on
// Win32 windows and GDI: the same type, structure and constant declarations
// as Xlib.h, Xutil.h and keysym.h, compiled with Windows' type sizes (long
// is 32 bits there, so every XID, atom, time and mask is 32 bits wide).
//
// One display, one screen, one TrueColor visual: pixels are 24-bit 0xRRGGBB
// values. The display macros of Xlib are functions here (VTX...), and the
// macro names map to them. Every function has C linkage and Xlib's
// signature; text passed in is UTF-8.
//
// All state is guarded by one recursive mutex: XLockDisplay takes it for a
// caller. Windows deliver their messages only to the thread that created
// them, so windows and the event functions belong to one thread.
#pragma once

#include <stddef.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef unsigned long XID;
typedef unsigned long Mask;
typedef unsigned long Atom;
typedef unsigned long VisualID;
// Milliseconds in 32 unsigned bits wrap after about 49.7 days. Subtract two values as Time, so
// that the result survives one wrap: from 4294967290 to 5 gives 11. Comparing them with < fails
// across the wrap.
typedef unsigned long Time;
typedef XID Window;
typedef XID Drawable;
typedef XID Font;
typedef XID Pixmap;
typedef XID Cursor;
typedef XID Colormap;
typedef XID GContext;
typedef XID KeySym;
// Holds 0 to 255 only, so a keysym such as 0xff08 does not fit. XKeysymToKeycode makes the step
// from one to the other.
typedef unsigned char KeyCode;
typedef char* XPointer;
// An int, not C++ bool: each Bool member takes four bytes in the structures below. Any nonzero
// value counts as true, so test for nonzero rather than for equality with True.
typedef int Bool;
// Zero means failure in calls that return Status. Success, the result code of calls such as
// XGetWindowProperty, is also 0, so the two kinds of result are tested the opposite way round.
typedef int Status;

// These are macros, so they also replace the words True, False and None in whatever is included
// afterwards. A header with enumerators of those names has to come before this one.
#define True 1
#define False 0
#define None 0L
#define CurrentTime 0L
#define NoSymbol 0L
#define AllPlanes (~0UL)

typedef struct _XExtData XExtData;
// Only the tag is declared, as with _XExtData and _XGC, so callers can hold and pass the pointer
// but cannot reach a member or take its size. The structure's layout can therefore change without
// touching them.
typedef struct _XDisplay Display;
typedef struct _XGC* GC;

typedef struct {
  XExtData* ext_data;
  VisualID visualid;
  // Xlib.h gives this member the name class in C and c_class in C++, where class is a keyword.
  // Here C code sees c_class as well.
  int c_class;
  // With pixels laid out as 0xRRGGBB, red is bits 16 to 23, green 8 to 15 and blue 0 to 7: pixel
  // 0x336699 has red 0x33, green 0x66 and blue 0x99.
  unsigned long red_mask, green_mask, blue_mask;
  int bits_per_rgb;
  int map_entries;
} Visual;

// Goes with a mask of GC... bits that names the members to use, so a caller fills in just those
// and may leave the others unset. Setting a member without its bit passes nothing on.
typedef struct {
  int function;
  unsigned long plane_mask;
  unsigned long foreground;
  unsigned long background;
  int line_width;
  int line_style;
  int cap_style;
  int join_style;
  int fill_style;
  int fill_rule;
  // The members follow the order of the GC... bits except for this one: it stands between
  // fill_rule (bit 9) and tile (bit 10), while GCArcMode is bit 22. Code that walks both in step
  // has to allow for that.
  int arc_mode;
  Pixmap tile;
  Pixmap stipple;
  int ts_x_origin;
  int ts_y_origin;
  Font font;
  int subwindow_mode;
  Bool graphics_exposures;
  int clip_x_origin;
  int clip_y_origin;
  Pixmap clip_mask;
  int dash_offset;
  char dashes;
} XGCValues;

typedef struct {
  int x, y;
  int width, height;
  int border_width;
  int depth;
  Visual* visual;
  Window root;
  int c_class;
  int bit_gravity;
  int win_gravity;
  int backing_store;
  unsigned long backing_planes;
  unsigned long backing_pixel;
  Bool save_under;
  Colormap colormap;
  Bool map_installed;
  int map_state;
  long all_event_masks;
  long your_event_mask;
  long do_not_propagate_mask;
  Bool override_redirect;
  // No Screen type is declared in this header, so the pointer can be kept or compared but not
  // looked into.
  void* screen;
} XWindowAttributes;

typedef struct _XImage {
  int width, height;
  int xoffset;
  int format;
  char* data;
  int byte_order;
  int bitmap_unit;
  int bitmap_bit_order;
  int bitmap_pad;
  int depth;
  // The distance from one row to the next, padding included. Five pixels of 24 bits are 15 bytes,
  // and a bitmap_pad of 32 rounds that up to 16, so row 2 starts at byte 32, not 30. Step through
  // rows with this value, never with width times pixel size.
  int bytes_per_line;
  int bits_per_pixel;
  unsigned long red_mask;
  unsigned long green_mask;
  unsigned long blue_mask;
  XPointer obdata;
  // Xutil.h defines XDestroyImage, XGetPixel and XPutPixel as macros that call through this table.
  // Here they are declared as functions, so calls to them are written the same way, but the member
  // stays for source that uses it directly.
  struct funcs {
    struct _XImage* (*create_image)(struct _XDisplay*, Visual*, unsigned int,
                                    int, int, char*, unsigned int,
                                    unsigned int, int, int);
    int (*destroy_image)(struct _XImage*);
    unsigned long (*get_pixel)(struct _XImage*, int, int);
    int (*put_pixel)(struct _XImage*, int, int, unsigned long);
    struct _XImage* (*sub_image)(struct _XImage*, int, int, unsigned int,
                                 unsigned int);
    int (*add_pixel)(struct _XImage*, long);
  } f;
} XImage;

typedef struct {
  unsigned long pixel;
  // Channels run from 0 to 65535. An 8-bit value widens by a factor of 257, 0x80 becoming 0x8080,
  // and a shift right by 8 gets it back. A plain 0x80 stored here would be almost black.
  unsigned short red, green, blue;
  char flags;
  char pad;
} XColor;

#define DoRed (1 << 0)
#define DoGreen (1 << 1)
#define DoBlue (1 << 2)

typedef struct {
  // Coordinates are 16 bits here, while XDrawLine and the other single-shape calls take int. A
  // value outside -32768 to 32767 is changed when stored: 40000 becomes -25536. Clip long shapes
  // before filling in the array.
  short x1, y1, x2, y2;
} XSegment;

typedef struct {
  short x, y;
} XPoint;

typedef struct {
  short x, y;
  // Unsigned, so a size that works out negative turns into a huge one: -1 becomes 65535. Drop
  // empty or negative rectangles before storing them.
  unsigned short width, height;
} XRectangle;

typedef struct {
  short x, y;
  unsigned short width, height;
  // Angles are in 64ths of a degree, counted counterclockwise from three o'clock, and angle2 is
  // the extent from angle1, not the end angle. A quarter is 90 * 64 = 5760 and a full circle
  // 23040, which still fits a short.
  short angle1, angle2;
} XArc;

typedef struct {
  short lbearing;
  short rbearing;
  // The advance to the next character's origin, not the width of the ink, which runs from lbearing
  // to rbearing. With lbearing -1, rbearing 9 and width 8, ten columns are inked but the pen moves
  // eight.
  short width;
  short ascent;
  short descent;
  unsigned short attributes;
} XCharStruct;

typedef struct {
  Atom name;
  unsigned long card32;
} XFontProp;

// A character of a 16-bit font: byte1 is the row, byte2 the column. Fonts
// of this backend are indexed by Unicode, so (byte1 << 8) | byte2 is the
// code point in the Basic Multilingual Plane.
typedef struct {
  // The high byte comes first in memory, so on a little-endian machine an array of 16-bit
  // characters cannot be cast to XChar2b and has to be split. U+20AC becomes byte1 0x20 and byte2
  // 0xAC.
  unsigned char byte1;
  unsigned char byte2;
} XChar2b;

typedef struct {
  XExtData* ext_data;
  Font fid;
  unsigned direction;
  unsigned min_char_or_byte2;
  unsigned max_char_or_byte2;
  unsigned min_byte1;
  unsigned max_byte1;
  Bool all_chars_exist;
  unsigned default_char;
  int n_properties;
  XFontProp* properties;
  XCharStruct min_bounds;
  XCharStruct max_bounds;
  XCharStruct* per_char;
  // Counted upwards from the baseline, as descent is downwards. With ascent 11 and descent 3, text
  // whose top is to be at 0 is drawn at y = 11, and the next line at y = 25.
  int ascent;
  int descent;
} XFontStruct;

typedef struct {
  // Says which groups of members count. A minimum size needs PMinSize (16) here besides min_width
  // and min_height.
  long flags;
  int x, y;
  int width, height;
  int min_width, min_height;
  int max_width, max_height;
  int width_inc, height_inc;
  struct {
    int x;
    int y;
  } min_aspect, max_aspect;
  int base_width, base_height;
  int win_gravity;
} XSizeHints;

typedef struct {
  char* res_name;
  char* res_class;
} XClassHint;

// The members every event structure starts with, in the same order, so that xany can read them
// whatever the type. The fifth is a window in all of them, but not always the one called window:
// in the map, unmap, destroy and configure events it is event, and in a selection request it is
// owner. A new event structure has to keep this beginning.
typedef struct {
  int type;
  unsigned long serial;
  // Nonzero marks an event that came through XSendEvent. StallMeter::handled in
  // bench/frame_stall.h tells the feeder's key presses from real ones by it.
  Bool send_event;
  Display* display;
  Window window;
} XAnyEvent;

typedef struct {
  int type;
  unsigned long serial;
  Bool send_event;
  Display* display;
  Window window;
  Window root;
  Window subwindow;
  Time time;
  int x, y;
  int x_root, y_root;
  unsigned int state;
  unsigned int keycode;
  Bool same_screen;
} XKeyEvent;
typedef XKeyEvent XKeyPressedEvent;
typedef XKeyEvent XKeyReleasedEvent;

typedef struct {
  int type;
  unsigned long serial;
  Bool send_event;
  Display* display;
  Window window;
  Window root;
  Window subwindow;
  Time time;
  int x, y;
  int x_root, y_root;
  // The state just before the event. The press of button 1 therefore lacks Button1Mask, and its
  // release still has it.
  unsigned int state;
  unsigned int button;
  Bool same_screen;
} XButtonEvent;
typedef XButtonEvent XButtonPressedEvent;
typedef XButtonEvent XButtonReleasedEvent;

typedef struct {
  int type;
  unsigned long serial;
  Bool send_event;
  Display* display;
  Window window;
  Window root;
  Window subwindow;
  Time time;
  int x, y;
  int x_root, y_root;
  unsigned int state;
  char is_hint;
  Bool same_screen;
} XMotionEvent;
typedef XMotionEvent XPointerMovedEvent;

typedef struct {
  int type;
  unsigned long serial;
  Bool send_event;
  Display* display;
  Window window;
  int x, y;
  int width, height;
  // How many Expose events for this window are still to follow. A window that repaints as a whole
  // can wait for the one with 0.
  int count;
} XExposeEvent;

typedef struct {
  int type;
  unsigned long serial;
  Bool send_event;
  Display* display;
  Window event;
  Window window;
  Bool override_redirect;
} XMapEvent;

typedef struct {
  int type;
  unsigned long serial;
  Bool send_event;
  Display* display;
  Window event;
  Window window;
  Bool from_configure;
} XUnmapEvent;

typedef struct {
  int type;
  unsigned long serial;
  Bool send_event;
  Display* display;
  Window event;
  Window window;
} XDestroyWindowEvent;

typedef struct {
  int type;
  unsigned long serial;
  Bool send_event;
  Display* display;
  Window event;
  Window window;
  int x, y;
  int width, height;
  int border_width;
  Window above;
  Bool override_redirect;
} XConfigureEvent;

typedef struct {
  int type;
  unsigned long serial;
  Bool send_event;
  Display* display;
  Window window;
  Atom message_type;
  int format;
  // format (8, 16 or 32) tells which array is meant. With a 32-bit long all three are 20 bytes,
  // and a 64-bit pointer does not fit one element of l, so it has to be split over two.
  union {
    char b[20];
    short s[10];
    long l[5];
  } data;
} XClientMessageEvent;

// The selection events. The requestor (or the window) stands where every
// event has its window, so that XCheckTypedWindowEvent finds it.
typedef struct {
  int type;
  unsigned long serial;
  Bool send_event;
  Display* display;
  Window window;
  Atom selection;
  Time time;
} XSelectionClearEvent;

typedef struct {
  int type;
  unsigned long serial;
  Bool send_event;
  Display* display;
  Window owner;
  Window requestor;
  Atom selection;
  Atom target;
  Atom property;
  Time time;
} XSelectionRequestEvent;

typedef struct {
  int type;
  unsigned long serial;
  Bool send_event;
  Display* display;
  Window requestor;
  Atom selection;
  Atom target;
  // None means that the conversion failed and there is nothing to read. Check it before calling
  // XGetWindowProperty.
  Atom property;
  Time time;
} XSelectionEvent;

typedef struct {
  int type;
  unsigned long serial;
  Bool send_event;
  Display* display;
  Window window;
  Atom atom;
  Time time;
  int state;
} XPropertyEvent;

// type overlays the first member of each structure, so read it first and then use only the
// structure that belongs to it.
typedef union _XEvent {
  int type;
  XAnyEvent xany;
  XKeyEvent xkey;
  XButtonEvent xbutton;
  XMotionEvent xmotion;
  XExposeEvent xexpose;
  XMapEvent xmap;
  XUnmapEvent xunmap;
  XDestroyWindowEvent xdestroywindow;
  XConfigureEvent xconfigure;
  XClientMessageEvent xclient;
  XSelectionClearEvent xselectionclear;
  XSelectionRequestEvent xselectionrequest;
  XSelectionEvent xselection;
  XPropertyEvent xproperty;
  // Fixes the size at 96 bytes with a 32-bit long. The largest structures, the key, button and
  // motion events, take 72 with 64-bit pointers, so there is room to add members. One that
  // outgrows the pad would change the size of every XEvent, and all users would need rebuilding
  // together.
  long pad[24];
} XEvent;

typedef struct _XComposeStatus {
  XPointer compose_ptr;
  int chars_matched;
} XComposeStatus;

// Event types.
#define KeyPress 2
#define KeyRelease 3
#define ButtonPress 4
#define ButtonRelease 5
#define MotionNotify 6
#define EnterNotify 7
#define LeaveNotify 8
#define FocusIn 9
#define FocusOut 10
#define Expose 12
#define DestroyNotify 17
#define UnmapNotify 18
#define MapNotify 19
#define ConfigureNotify 22
#define PropertyNotify 28
#define SelectionClear 29
#define SelectionRequest 30
#define SelectionNotify 31
#define ClientMessage 33

// Event masks.
#define NoEventMask 0L
// A mask bit is not 1 << type: KeyPress is type 2 but bit 0, and Expose is type 12 but bit 15.
// StructureNotifyMask alone stands for DestroyNotify, UnmapNotify, MapNotify and ConfigureNotify.
#define KeyPressMask (1L << 0)
#define KeyReleaseMask (1L << 1)
#define ButtonPressMask (1L << 2)
#define ButtonReleaseMask (1L << 3)
#define EnterWindowMask (1L << 4)
#define LeaveWindowMask (1L << 5)
#define PointerMotionMask (1L << 6)
// The same number, 256, as Button1Mask further down, but that one belongs to an event's state and
// this one to the mask given to XSelectInput. Mixing them up compiles without a word.
#define Button1MotionMask (1L << 8)
#define ButtonMotionMask (1L << 13)
#define ExposureMask (1L << 15)
#define StructureNotifyMask (1L << 17)
#define FocusChangeMask (1L << 21)
#define PropertyChangeMask (1L << 22)

// Properties.
#define PropModeReplace 0
#define AnyPropertyType 0L
#define PropertyNewValue 0
#define PropertyDelete 1

// Modifier and button state.
#define ShiftMask (1 << 0)
// Caps Lock adds its bit to state, so Control with Caps Lock on gives 6 rather than 4. Test a
// shortcut with & on the modifiers that matter, not with == on the whole state.
#define LockMask (1 << 1)
#define ControlMask (1 << 2)
#define Mod1Mask (1 << 3)
#define Mod2Mask (1 << 4)
#define Mod3Mask (1 << 5)
#define Mod4Mask (1 << 6)
#define Mod5Mask (1 << 7)
// The mask for button n is 1 << (7 + n): button 3 gives 1 << 10, which is Button3Mask.
#define Button1Mask (1 << 8)
#define Button2Mask (1 << 9)
#define Button3Mask (1 << 10)
#define Button4Mask (1 << 11)
#define Button5Mask (1 << 12)
#define Button1 1
#define Button2 2
#define Button3 3
#define Button4 4
#define Button5 5

// Window states.
#define IsUnmapped 0
#define IsUnviewable 1
#define IsViewable 2
#define InputOutput 1
#define CopyFromParent 0L

// Graphics functions.
#define GXclear 0x0
// Each code is its own truth table: bit 0 is the result for source 1 and destination 1, bit 1 for
// 1 and 0, bit 2 for 0 and 1, bit 3 for 0 and 0. GXcopy follows the source, so bits 0 and 1 are
// set, giving 3. GXxor sets bits 1 and 2, giving 6.
#define GXand 0x1
#define GXandReverse 0x2
#define GXcopy 0x3
#define GXandInverted 0x4
#define GXnoop 0x5
// Drawing the same thing twice restores what was there: 0x336699 with 0xffffff gives 0xcc9966, and
// once more gives 0x336699.
#define GXxor 0x6
#define GXor 0x7
#define GXnor 0x8
#define GXequiv 0x9
#define GXinvert 0xa
#define GXorReverse 0xb
#define GXcopyInverted 0xc
#define GXorInverted 0xd
#define GXnand 0xe
#define GXset 0xf

// Line, cap, join, fill and arc modes.
#define LineSolid 0
#define LineOnOffDash 1
#define LineDoubleDash 2
#define CapNotLast 0
#define CapButt 1
#define CapRound 2
#define CapProjecting 3
#define JoinMiter 0
#define JoinRound 1
#define JoinBevel 2
#define FillSolid 0
#define EvenOddRule 0
// The rules differ where an outline goes round an area twice in the same direction: the even-odd
// rule leaves that area empty, this one fills it.
#define WindingRule 1
#define ArcChord 0
#define ArcPieSlice 1
#define Complex 0
#define Nonconvex 1
#define Convex 2
#define CoordModeOrigin 0
// Each point after the first is an offset from the one before: (10,10), (5,0), (0,5) means
// (10,10), (15,10), (15,15).
#define CoordModePrevious 1
#define Unsorted 0
#define YSorted 1
#define YXSorted 2
#define YXBanded 3

// GC value-mask bits.
#define GCFunction (1L << 0)
#define GCPlaneMask (1L << 1)
#define GCForeground (1L << 2)
#define GCBackground (1L << 3)
#define GCLineWidth (1L << 4)
#define GCLineStyle (1L << 5)
#define GCCapStyle (1L << 6)
#define GCJoinStyle (1L << 7)
#define GCFillStyle (1L << 8)
#define GCFillRule (1L << 9)
#define GCTile (1L << 10)
#define GCStipple (1L << 11)
#define GCTileStipXOrigin (1L << 12)
#define GCTileStipYOrigin (1L << 13)
#define GCFont (1L << 14)
#define GCSubwindowMode (1L << 15)
#define GCGraphicsExposures (1L << 16)
#define GCClipXOrigin (1L << 17)
#define GCClipYOrigin (1L << 18)
#define GCClipMask (1L << 19)
#define GCDashOffset (1L << 20)
#define GCDashList (1L << 21)
#define GCArcMode (1L << 22)

// Image formats and byte orders.
#define XYBitmap 0
#define XYPixmap 1
#define ZPixmap 2
#define LSBFirst 0
#define MSBFirst 1

// Size-hint flags.
#define USPosition (1L << 0)
#define USSize (1L << 1)
#define PPosition (1L << 2)
#define PSize (1L << 3)
#define PMinSize (1L << 4)
#define PMaxSize (1L << 5)

// Keysyms.
#define XK_BackSpace 0xff08
// For Backspace, Tab, Return and Escape the low byte is the ASCII control code: 0xff0d is 0xff00
// plus 13.
#define XK_Tab 0xff09
#define XK_Return 0xff0d
#define XK_Escape 0xff1b
#define XK_Delete 0xffff
#define XK_Home 0xff50
#define XK_Left 0xff51
#define XK_Up 0xff52
#define XK_Right 0xff53
#define XK_Down 0xff54
#define XK_Prior 0xff55
// The same value as XK_Prior, as XK_Page_Down is of XK_Next. Using both names as cases of one
// switch does not compile.
#define XK_Page_Up 0xff55
#define XK_Next 0xff56
#define XK_Page_Down 0xff56
#define XK_End 0xff57
#define XK_Insert 0xff63
#define XK_ISO_Left_Tab 0xfe20
#define XK_KP_Enter 0xff8d
#define XK_KP_Multiply 0xffaa
#define XK_KP_Add 0xffab
#define XK_KP_Subtract 0xffad
#define XK_KP_Decimal 0xffae
#define XK_KP_Divide 0xffaf
#define XK_KP_0 0xffb0
#define XK_KP_9 0xffb9
#define XK_F1 0xffbe
#define XK_F2 0xffbf
#define XK_F3 0xffc0
#define XK_F4 0xffc1
#define XK_F5 0xffc2
// Function keys are consecutive, so Fn is XK_F1 + n - 1: 0xffbe + 9 is 0xffc7. A range test from
// XK_F1 to XK_F12 covers the ones without a name here.
#define XK_F10 0xffc7
#define XK_F12 0xffc9
#define XK_Shift_L 0xffe1
#define XK_Control_L 0xffe3
#define XK_Caps_Lock 0xffe5
#define XK_Alt_L 0xffe9
#define XK_space 0x0020
#define XK_exclam 0x0021
#define XK_0 0x0030
#define XK_1 0x0031
#define XK_9 0x0039
#define XK_A 0x0041
#define XK_Z 0x005a
#define XK_a 0x0061
#define XK_b 0x0062
#define XK_c 0x0063
#define XK_q 0x0071
#define XK_v 0x0076
#define XK_x 0x0078
#define XK_y 0x0079
#define XK_z 0x007a

// Display and screen.
Display* XOpenDisplay(const char* name);
int XCloseDisplay(Display* display);
Status XInitThreads(void);
// As the mutex is recursive, a thread may lock again while it holds the lock, but each call needs
// its own XUnlockDisplay on that same thread. Two locks and one unlock keep other threads out.
void XLockDisplay(Display* display);
void XUnlockDisplay(Display* display);
int XFlush(Display* display);
// A nonzero discard throws away the events already queued, user input included. Measured::redraw
// in bench/frame_stall.h passes False, so the keys still waiting are handled later.
int XSync(Display* display, Bool discard);
unsigned long XNextRequest(Display* display);
Bool XQueryExtension(Display* display, const char* name, int* major_opcode,
                     int* first_event, int* first_error);
int XFree(void* data);

int VTXDefaultScreen(Display* display);
Window VTXRootWindow(Display* display, int screen);
unsigned long VTXBlackPixel(Display* display, int screen);
unsigned long VTXWhitePixel(Display* display, int screen);
int VTXDefaultDepth(Display* display, int screen);
Visual* VTXDefaultVisual(Display* display, int screen);
GC VTXDefaultGC(Display* display, int screen);
Colormap VTXDefaultColormap(Display* display, int screen);
int VTXDisplayWidth(Display* display, int screen);
int VTXDisplayHeight(Display* display, int screen);
int VTXScreenCount(Display* display);

#define DefaultScreen(d) VTXDefaultScreen(d)
#define RootWindow(d, s) VTXRootWindow(d, s)
#define BlackPixel(d, s) VTXBlackPixel(d, s)
#define WhitePixel(d, s) VTXWhitePixel(d, s)
#define DefaultDepth(d, s) VTXDefaultDepth(d, s)
#define DefaultVisual(d, s) VTXDefaultVisual(d, s)
#define DefaultGC(d, s) VTXDefaultGC(d, s)
#define DefaultColormap(d, s) VTXDefaultColormap(d, s)
#define DisplayWidth(d, s) VTXDisplayWidth(d, s)
#define DisplayHeight(d, s) VTXDisplayHeight(d, s)
#define ScreenCount(d) VTXScreenCount(d)

// Windows.
Window XCreateSimpleWindow(Display* display, Window parent, int x, int y,
                           unsigned int width, unsigned int height,
                           unsigned int border_width, unsigned long border,
                           unsigned long background);
int XMapWindow(Display* display, Window w);
int XUnmapWindow(Display* display, Window w);
int XDestroyWindow(Display* display, Window w);
int XStoreName(Display* display, Window w, const char* name);
// Replaces the window's whole mask. To add an event type, pass the old mask, such as
// your_event_mask, with the new bit or-ed in.
int XSelectInput(Display* display, Window w, long event_mask);
Status XSetWMProtocols(Display* display, Window w, Atom* protocols,
                       int count);
// Keeps the minimum size (PMinSize); the rest is the window's own business.
void XSetWMNormalHints(Display* display, Window w, XSizeHints* hints);
// Accepted and ignored: Windows has no window class to match.
int XSetClassHint(Display* display, Window w, XClassHint* class_hints);
int XResizeWindow(Display* display, Window w, unsigned int width,
                  unsigned int height);
int XMoveWindow(Display* display, Window w, int x, int y);
int XMoveResizeWindow(Display* display, Window w, int x, int y,
                      unsigned int width, unsigned int height);
int XRaiseWindow(Display* display, Window w);
int XSetWindowBackground(Display* display, Window w,
                         unsigned long background_pixel);
int XClearWindow(Display* display, Window w);
// By Xlib's rule a width or height of 0 reaches to the window's edge: at x = 50 in a window 200
// wide it means 150. A computed size of 0 therefore clears far more than nothing.
int XClearArea(Display* display, Window w, int x, int y, unsigned int width,
               unsigned int height, Bool exposures);
Status XGetWindowAttributes(Display* display, Window w,
                            XWindowAttributes* attributes);
Status XGetGeometry(Display* display, Drawable d, Window* root, int* x,
                    int* y, unsigned int* width, unsigned int* height,
                    unsigned int* border_width, unsigned int* depth);

// Events.
int XPending(Display* display);
// Xlib's call waits while the queue is empty, so a loop that has other work to do asks XPending
// first.
int XNextEvent(Display* display, XEvent* event);
int XPeekEvent(Display* display, XEvent* event);
Bool XCheckTypedEvent(Display* display, int type, XEvent* event);
Bool XCheckTypedWindowEvent(Display* display, Window w, int type,
                            XEvent* event);
Bool XCheckMaskEvent(Display* display, long mask, XEvent* event);
// With event_mask 0 the event goes to the client that created the window, whatever it selected.
// The benchmark's move() and type() do this, while KeyFeeder names KeyPressMask.
Status XSendEvent(Display* display, Window w, Bool propagate, long event_mask,
                  XEvent* event);
// Returns the number of bytes stored and adds no terminator, so keep one byte of length back if
// the text is to be used as a C string.
int XLookupString(XKeyEvent* event, char* buffer, int length, KeySym* keysym,
                  XComposeStatus* status);
KeySym XLookupKeysym(XKeyEvent* event, int index);
char* XKeysymToString(KeySym keysym);
KeySym XStringToKeysym(const char* name);
KeyCode XKeysymToKeycode(Display* display, KeySym keysym);

// Atoms.
Atom XInternAtom(Display* display, const char* name, Bool only_if_exists);
char* XGetAtomName(Display* display, Atom atom);

// Selections and properties, over the Windows clipboard (selection.cpp).
// CLIPBOARD is the Windows clipboard as CF_UNICODETEXT, converted from and
// to UTF-8: owning it makes the owner answer a request for UTF8_STRING at
// once, and that answer is what the clipboard gets; converting it reads the
// clipboard into the requestor's property and queues the SelectionNotify.
// Every other selection lives in this process only. Properties are kept by
// the backend for its own windows; nothing is ever sent in INCR pieces.
#define Success 0
int XSetSelectionOwner(Display* display, Atom selection, Window owner,
                       Time time);
Window XGetSelectionOwner(Display* display, Atom selection);
int XConvertSelection(Display* display, Atom selection, Atom target,
                      Atom property, Window requestor, Time time);
int XChangeProperty(Display* display, Window w, Atom property, Atom type,
                    int format, int mode, const unsigned char* data,
                    int nelements);
// long_offset and long_length count 32-bit units whatever the format. For a 20-byte property,
// offset 2 and length 1 skip 8 bytes, return 4 and leave bytes_after at 8. The block put in prop
// is the caller's to release with XFree.
int XGetWindowProperty(Display* display, Window w, Atom property,
                       long long_offset, long long_length, Bool del,
                       Atom req_type, Atom* actual_type, int* actual_format,
                       unsigned long* nitems, unsigned long* bytes_after,
                       unsigned char** prop);
int XDeleteProperty(Display* display, Window w, Atom property);

// Graphics contexts.
GC XCreateGC(Display* display, Drawable d, unsigned long valuemask,
             XGCValues* values);
int XChangeGC(Display* display, GC gc, unsigned long valuemask,
              XGCValues* values);
Status XGetGCValues(Display* display, GC gc, unsigned long valuemask,
                    XGCValues* values);
int XFreeGC(Display* display, GC gc);
int XSetForeground(Display* display, GC gc, unsigned long foreground);
int XSetBackground(Display* display, GC gc, unsigned long background);
int XSetFont(Display* display, GC gc, Font font);
int XSetFunction(Display* display, GC gc, int function);
int XSetLineAttributes(Display* display, GC gc, unsigned int line_width,
                       int line_style, int cap_style, int join_style);
int XSetClipMask(Display* display, GC gc, Pixmap pixmap);
int XSetClipOrigin(Display* display, GC gc, int x, int y);
// A list of n = 0 rectangles shuts out all drawing, while XSetClipMask with None lifts the
// clipping. An empty list is not a way to reset it.
int XSetClipRectangles(Display* display, GC gc, int x, int y,
                       XRectangle* rectangles, int n, int ordering);

// Drawing.
int XDrawPoint(Display* display, Drawable d, GC gc, int x, int y);
int XDrawPoints(Display* display, Drawable d, GC gc, XPoint* points, int n,
                int mode);
int XDrawLine(Display* display, Drawable d, GC gc, int x1, int y1, int x2,
              int y2);
int XDrawSegments(Display* display, Drawable d, GC gc, XSegment* segments,
                  int n);
int XDrawLines(Display* display, Drawable d, GC gc, XPoint* points, int n,
               int mode);
// The outline covers one pixel more than the size each way: 10 by 5 touches 11 by 6 pixels, while
// XFillRectangle with the same numbers covers 10 by 5. To frame an area from inside, pass its
// width and height less 1.
int XDrawRectangle(Display* display, Drawable d, GC gc, int x, int y,
                   unsigned int width, unsigned int height);
int XDrawRectangles(Display* display, Drawable d, GC gc,
                    XRectangle* rectangles, int n);
int XFillRectangle(Display* display, Drawable d, GC gc, int x, int y,
                   unsigned int width, unsigned int height);
int XFillRectangles(Display* display, Drawable d, GC gc,
                    XRectangle* rectangles, int n);
int XDrawArc(Display* display, Drawable d, GC gc, int x, int y,
             unsigned int width, unsigned int height, int angle1, int angle2);
int XDrawArcs(Display* display, Drawable d, GC gc, XArc* arcs, int n);
int XFillArc(Display* display, Drawable d, GC gc, int x, int y,
             unsigned int width, unsigned int height, int angle1, int angle2);
int XFillArcs(Display* display, Drawable d, GC gc, XArc* arcs, int n);
int XFillPolygon(Display* display, Drawable d, GC gc, XPoint* points, int n,
                 int shape, int mode);
int XDrawString(Display* display, Drawable d, GC gc, int x, int y,
                const char* text, int length);
int XDrawImageString(Display* display, Drawable d, GC gc, int x, int y,
                     const char* text, int length);
// Draws the characters with the wide GDI text call.
int XDrawString16(Display* display, Drawable d, GC gc, int x, int y,
                  const XChar2b* text, int length);
int XCopyArea(Display* display, Drawable src, Drawable dest, GC gc,
              int src_x, int src_y, unsigned int width, unsigned int height,
              int dest_x, int dest_y);

// Pixmaps.
Pixmap XCreatePixmap(Display* display, Drawable d, unsigned int width,
                     unsigned int height, unsigned int depth);
// Rows are padded to whole bytes and the lowest bit is the leftmost pixel. A bitmap 10 wide and 16
// high needs 2 * 16 = 32 bytes, and a first byte of 0x01 sets only the left corner pixel among its
// eight.
Pixmap XCreateBitmapFromData(Display* display, Drawable d, const char* data,
                             unsigned int width, unsigned int height);
int XFreePixmap(Display* display, Pixmap pixmap);

// Client-side images.
XImage* XCreateImage(Display* display, Visual* visual, unsigned int depth,
                     int format, int offset, char* data, unsigned int width,
                     unsigned int height, int bitmap_pad, int bytes_per_line);
// By Xlib's contract this releases data along with the structure, so a buffer given to
// XCreateImage has to come from malloc. To keep a buffer of your own, set data to null first.
int XDestroyImage(XImage* image);
unsigned long XGetPixel(XImage* image, int x, int y);
int XPutPixel(XImage* image, int x, int y, unsigned long pixel);
XImage* XGetImage(Display* display, Drawable d, int x, int y,
                  unsigned int width, unsigned int height,
                  unsigned long plane_mask, int format);
int XPutImage(Display* display, Drawable d, GC gc, XImage* image, int src_x,
              int src_y, int dest_x, int dest_y, unsigned int width,
              unsigned int height);

// Fonts.
XFontStruct* XLoadQueryFont(Display* display, const char* name);
// length counts bytes, not characters: as text is UTF-8, a single é has length 2. Cutting between
// those bytes leaves a broken character.
int XTextWidth(XFontStruct* font, const char* text, int length);
// The sum of the characters' advances, as GDI measures each alone.
int XTextWidth16(XFontStruct* font, const XChar2b* text, int length);
int XFreeFont(Display* display, XFontStruct* font);

// Colours.
Status XAllocColor(Display* display, Colormap colormap, XColor* color);
int XQueryColor(Display* display, Colormap colormap, XColor* color);
Status XAllocNamedColor(Display* display, Colormap colormap,
                        const char* name, XColor* screen_def,
                        XColor* exact_def);

#ifdef __cplusplus
}
#endif
