// Configuration label files: blocks of "[LABEL]" lines followed by "name = value, value, ..."
// lines, in text form or in the compiled "CBIN" form. A file is read sequentially: find a label,
// then walk its elements by name and fetch their values by position.
#pragma once

#include <cstddef>
#include <cstdint>

enum CfgValueType : int32_t {
    kCfgText = 0,  // the classification of a text token (stored as kCfgString)
    kCfgInteger = 1,
    kCfgFloat = 2,
    kCfgString = 4,
};

struct CfgValue {
    int32_t bits;           // the integer, or the float's bits
    const char* text;       // the text of a string value, else null
    const char* labelName;  // owner names
    const char* elementName;
    int32_t type;  // kCfgInteger, kCfgFloat or kCfgString
};

struct CfgElement {
    const char* name;      // null for the empty record that ends a label's elements
    int32_t lineIndex;     // text form only
    const char* lineText;  // text form only
    int32_t valueCount;
    CfgValue* values;  // null when there are none
};

struct CfgLabel {
    const char* name;   // lower case
    int32_t lineIndex;  // the line after the label line (text form)
    const char* lineText;
    int32_t elementCount;
    CfgElement* cursor;    // element cursor
    CfgElement* next;      // next position of the forward search, or null
    CfgElement* elements;  // elementCount + 1 records when elementCount > 0, else null
};

struct CfgLabelFile {
    char* text;            // the file image with a line feed and a 0 added
    int32_t size;          // file size in bytes
    const char* lineText;  // parse cursor: the current line (text form)
    uint32_t lineCount;
    const char* lastLine;  // the line the last raw-text lookup read (no getter reads raw text)
    uint32_t lineIndex;    // parse cursor: index of the current line (text form)
    int32_t labelCount;
    int32_t parsed;
    CfgLabel* current;  // the label made current by cfglabel_FindLabel
    CfgLabel* labels;
    int32_t elementRecords;  // all element records, the empty closing ones included
    int32_t valueCount;
    int32_t labelNameBytes;  // sizes of the three string buffers (text form)
    int32_t elementNameBytes;
    int32_t textValueBytes;
    CfgElement* elements;
    CfgElement* elementFill;  // fill positions while the records are built
    CfgValue* values;
    CfgValue* valueFill;
    char* textValues;  // text form: the texts of text values, ...
    char* textValueFill;
    char* labelNames;  // ... the label names (lower case) ...
    char* labelNameFill;
    char* elementNames;  // ... and the element names
    char* elementNameFill;
    int32_t compiled;  // 1 when the file began with "CBIN"
};

// Loads and parses the file; 0 when it is missing, unreadable or malformed.
int cfglabel_Open(const char* path, CfgLabelFile* file);
// Frees every buffer and clears the record; 1 (0 for no record).
int cfglabel_Close(CfgLabelFile* file);
// Makes the first label of that name (any case) current; 0 and no current label when missing.
int cfglabel_FindLabel(const char* name, CfgLabelFile* file);
// The next element of that name in the current label: its first value in *integer and all its
// values joined by ", " in text (cut to textSize - 1 characters). Either out may be null.
int cfglabel_GetElement(const char* name, char* text, size_t textSize, int32_t* integer, CfgLabelFile* file);
// The next element of that name in the current label, its value at `position` (from 1). Type
// kCfgFloat writes a float to *number, any other type an int32_t. Either out may be null.
int cfglabel_FindValue(const char* name, char* text, size_t textSize, void* number, int32_t type, int32_t position,
                       CfgLabelFile* file);
// The value at `position` of the element at the cursor, when that element has the name.
int cfglabel_GetValue(const char* name, char* text, size_t textSize, void* number, int32_t type, int32_t position,
                      CfgLabelFile* file);
// cfglabel_FindLabel, then cfglabel_FindValue when the label exists.
int cfglabel_GetLabelValue(const char* label, const char* name, char* text, size_t textSize, void* number, int32_t type,
                           int32_t position, CfgLabelFile* file);

// The same calls on the module's default record.
int cfglabel_OpenDefault(const char* path);
int cfglabel_CloseDefault();
int cfglabel_FindLabelDefault(const char* name);
int cfglabel_GetValueDefault(const char* name, char* text, size_t textSize, void* number, int32_t type,
                             int32_t position);
int cfglabel_FindValueDefault(const char* name, char* text, size_t textSize, void* number, int32_t type,
                              int32_t position);
int cfglabel_GetLabelElementDefault(const char* label, const char* name, char* text, size_t textSize, int32_t* integer);
int cfglabel_GetLabelValueDefault(const char* label, const char* name, char* text, size_t textSize, void* number,
                                  int32_t type, int32_t position);

// Classifies a value token: kCfgInteger, kCfgFloat or kCfgText.
int32_t cfglabel_ClassifyValue(const char* token);
// The compiled form's body scrambling (its own inverse): each byte XORed with the low byte of a
// key rotated left by 7 before every byte. Returns the final key.
uint32_t cfglabel_Unscramble(uint8_t* body, size_t length, uint32_t key);
