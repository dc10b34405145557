// The window layer's dialogs: the in-memory template, creation, showing, closing and the
// dialog procedure that keeps ActiveDialog and OpenDialogCount for the message pump.
#pragma once
#include <windows.h>

#include <cstdint>

#include "window/WindowRecords.h"

extern HWND ActiveDialog;         // the dialog last activated, or 0
extern int32_t OpenDialogCount;   // dialogs of the layer that exist

enum { DialogTemplateSize = 68 };

// A DLGTEMPLATEEX without items, in DWORD-aligned storage.
struct DialogTemplate {
    DWORD Words[DialogTemplateSize / sizeof(DWORD)];
};

// Fills the template: a single-space title and the process's default dialog font.
void BuildDialogTemplate(DialogTemplate* dialogTemplate, int32_t x, int32_t y, int32_t width, int32_t height,
                         DWORD style, DWORD extendedStyle);

// Creates a hidden dialog in dialog units, captions it and records it; returns 0 on failure.
HWND CreateDialogWindow(HWND parent, const char* caption, int32_t x, int32_t y, int32_t width, int32_t height,
                        DWORD style, DWORD extendedStyle);
// Tells handler of the window's start, registers it and shows and paints the window.
void ShowModeless(HWND window, WindowHandler handler);
// Closes the window: WM_CLOSE, then DestroyWindow.
void EndDialogWindow(HWND window);

INT_PTR CALLBACK LayerDialogProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
