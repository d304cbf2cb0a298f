// Splitting the -qm list of a pass into queue-manager names.
#include "msgprobe/driver/qmgr_list.h"

#include <new>

#include "common/text_utils.h"

int qmgr_list_split(const char *text, QmgrList *list)
{
    // Names from an earlier split point into the text that is overwritten next, so they are
    // dropped first.
    list->names.clear();
    strncpy2(list->text, text != nullptr ? text : "", QMGR_LIST_TEXT_MAX);
    // Index 48 is the extra last element, so a full 48-character copy still ends inside the
    // buffer.
    list->text[QMGR_LIST_TEXT_MAX] = '\0';
    char *cursor = nullptr;
    try {
        for (char *name = strtoknn_r(list->text, ",", &cursor); name != nullptr;
             name = strtoknn_r(nullptr, ",", &cursor))
            list->names.push_back(name);
    } catch (const std::bad_alloc &) {
        return 1;
    }
    return 0;
}
