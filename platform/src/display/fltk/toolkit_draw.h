// FLTK's drawing header brings in Xlib, whose Window and Screen types would
// clash with the Amiga structures of the same names. Every file of this
// backend includes FLTK's drawing and X11 declarations through here, where
// Xlib's two types are renamed XWindow and XScreen, and the X macros that
// clash with names of ours are dropped.
#pragma once

#define Window XWindow
#define Screen XScreen
#include <FL/fl_draw.H>
#include <FL/x.H>
#undef Window
#undef Screen
#undef None
#undef Above
#undef Below
