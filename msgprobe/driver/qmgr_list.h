// The -qm list of one pass: a working copy of the text, cut to 48 characters and split in
// place at every ",", with empty names kept (an empty name is the default queue manager).
#pragma once

#include <vector>

// The longest -qm text a pass works with; a longer one is cut to its first characters.
enum { QMGR_LIST_TEXT_MAX = 48 };

struct QmgrList {
    char text[QMGR_LIST_TEXT_MAX + 1];  // the working copy, split in place
    std::vector<const char *> names;    // the names in list order, pointing into text
};

// Copies at most 48 characters of text (null: empty) into list's working copy and splits it
// at "," keeping empty fields: "qm1,,qm2" gives qm1, "" and qm2; ",qm2" gives "" and qm2;
// "qm1," gives qm1 only; an empty text gives no name. Returns 0, or 1 when the names could
// not be stored (out of memory; list->names then holds those stored).
int qmgr_list_split(const char *text, QmgrList *list);
