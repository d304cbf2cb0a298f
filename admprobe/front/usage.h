// admprobe's sub-command tables (one per face) and its usage and version texts.
#pragma once

// A sub-command row: the word, its command type and its usage text. Ends with word null.
struct CmdEntry {
    const char* word;
    int type;
    const char* usage;
};

extern const CmdEntry cmd_tbl[];   // server face (invoked as admprobe)
extern const CmdEntry cmd_tbl_c[]; // client face (any other name)
extern const char VERSION_TEXT[];
extern const char LIBRARY_VERSION[];

// Returns 1 when name is "admprobe" (the server face), else 0.
int is_server_face(const char* name);

// The sub-command table of the face chosen by name.
const CmdEntry* face_cmd_table(const char* name);

// Prints the full usage text of the face chosen by name to standard output.
void print_full_usage(const char* name);

// Prints the version line and the library line to standard output.
void print_version();
