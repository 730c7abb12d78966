#pragma once
// Visibility of the factories of the plug-in libraries the main window hosts.
// Their panes are windows of the window layer; the interfaces name them only
// as wxWindow pointers, so that this folder stays free of window headers.
#define KVPLUGIN_API __attribute__((visibility("default")))

class wxWindow;
