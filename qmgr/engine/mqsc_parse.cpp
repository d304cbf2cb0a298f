// The MQSC tokenizer: splits one command into keywords with optional parenthesised values.
//
// Rules, as an MQSC console reads commands: words are separated by blanks (or tabs); a word
// may be followed, after optional blanks, by a value in parentheses; inside a value, text in
// single quotes is kept as written (two quotes stand for one), everything else is upper-cased
// and its surrounding blanks are dropped; commas outside quotes separate the items of a list.
#include "qmgr/engine/mqsc_internal.h"

#include <cctype>

namespace {

// The longest command the interpreter accepts.
constexpr size_t kMaxCommand = 32768;

int is_blank(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

std::string trim(const std::string& s)
{
    size_t b = 0, e = s.size();
    while (b < e && is_blank(s[b])) b++;
    while (e > b && is_blank(s[e - 1])) e--;
    return s.substr(b, e - b);
}

// One item of a value being read: its text and whether any part of it was quoted.
struct ValueItem {
    std::string text;
    int quoted = 0;
};

// Ends an item: unquoted blanks at its ends are not part of it; in an item with a quoted
// part, only the quoted text and unquoted non-blank text count.
std::string finish_item(const ValueItem& it)
{
    return it.quoted ? it.text : trim(it.text);
}

// Reads a parenthesised value starting just after '('. Sets *pos after the closing ')'.
// Returns 0, or 1 with *err.
int read_value(const std::string& text, size_t* pos, MqscToken* tok, std::string* err)
{
    size_t p = *pos;
    ValueItem item;
    while (p < text.size()) {
        char c = text[p];
        if (c == '\'') {
            // Quoted run: up to the next single quote that is not doubled. Unquoted blanks
            // before it are not part of the item.
            if (!item.quoted) item.text = trim(item.text);
            p++;
            int closed = 0;
            while (p < text.size()) {
                if (text[p] == '\'') {
                    if (p + 1 < text.size() && text[p + 1] == '\'') {
                        item.text.push_back('\'');
                        p += 2;
                        continue;
                    }
                    p++;
                    closed = 1;
                    break;
                }
                item.text.push_back(text[p++]);
            }
            if (!closed) {
                *err = "a quoted string is not ended";
                return 1;
            }
            item.quoted = 1;
            tok->quoted = 1;
            continue;
        }
        if (c == ')' || c == ',') {
            tok->list.push_back(finish_item(item));
            item = ValueItem();
            p++;
            if (c == ',') continue;
            tok->hasValue = 1;
            tok->value.clear();
            for (size_t i = 0; i < tok->list.size(); i++) {
                if (i) tok->value.push_back(',');
                tok->value += tok->list[i];
            }
            *pos = p;
            return 0;
        }
        if (c == '(') {
            *err = "unexpected '(' inside the value of " + tok->keyword;
            return 1;
        }
        if (!(item.quoted && is_blank(c))) item.text.push_back((char)toupper((unsigned char)c));
        p++;
    }
    *err = "the value of " + tok->keyword + " has no closing parenthesis";
    return 1;
}

}  // namespace

int mqsc_parse(const std::string& text, MqscCommand* cmd, std::string* err)
{
    cmd->tokens.clear();
    if (text.size() > kMaxCommand) {
        *err = "the command is too long";
        return 1;
    }
    size_t p = 0;
    while (p < text.size()) {
        char c = text[p];
        if (is_blank(c)) {
            p++;
            continue;
        }
        if (c == '(' || c == ')' || c == '\'' || c == ',') {
            *err = std::string("unexpected '") + c + "'";
            return 1;
        }
        MqscToken tok;
        while (p < text.size() && !is_blank(text[p]) && text[p] != '(' && text[p] != ')' &&
               text[p] != '\'' && text[p] != ',') {
            tok.keyword.push_back((char)toupper((unsigned char)text[p]));
            p++;
        }
        size_t q = p;
        while (q < text.size() && is_blank(text[q])) q++;
        if (q < text.size() && text[q] == '(') {
            p = q + 1;
            if (read_value(text, &p, &tok, err)) return 1;
        }
        cmd->tokens.push_back(std::move(tok));
    }
    return 0;
}
