#pragma once
// The tables a language library hands to the program. A library exports one C function,
// ZaveGetLanguageTables, that returns a pointer to a ZaveLanguageTables record living as
// long as the library is loaded. Plain C types only, so the program and a library built
// apart agree on the layout.

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#define ZAVE_LANGUAGE_TABLES_VERSION 1u
#define ZAVE_LANGUAGE_TABLES_SYMBOL "ZaveGetLanguageTables"

// One string of the string table; the entries are sorted by id.
typedef struct ZaveStringEntry {
    uint32_t id;
    const char* text;  // UTF-8, terminated
} ZaveStringEntry;

// One text of a dialog or bar template. The control is its id in decimal ("1409"),
// "caption" for the window title, or a name for a control that has no id.
typedef struct ZaveDialogEntry {
    uint32_t templateId;
    const char* control;
    const char* text;
} ZaveDialogEntry;

// One item text of a menu.
typedef struct ZaveMenuEntry {
    uint32_t menuId;
    uint32_t commandId;
    const char* text;
} ZaveMenuEntry;

typedef struct ZaveLanguageTables {
    uint32_t version;  // ZAVE_LANGUAGE_TABLES_VERSION
    const char* language;  // the library's name, "ZAVE-Eng" ...
    uint32_t stringCount;
    const ZaveStringEntry* strings;
    uint32_t dialogCount;
    const ZaveDialogEntry* dialogs;
    uint32_t menuCount;
    const ZaveMenuEntry* menus;
} ZaveLanguageTables;

typedef const ZaveLanguageTables* (*ZaveGetLanguageTablesFn)(void);

#ifdef __cplusplus
}
#endif
