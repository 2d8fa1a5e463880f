#include "fs/HostName.h"

#include <cstdio>
#include <cstring>

#include "fs/NameText.h"

namespace fs {

namespace {

// Of ASCII alone: strchr would take a character past it by its low byte (U+793A as ':').
bool refusedByHost(int cp) {
    return cp < 0x20 || cp == 0x7F || (cp < 0x80 && std::strchr("\\/:*?\"<>|%", cp) != nullptr);
}

int putEscaped(char* out, unsigned char byte) {
    static const char kDigits[] = "0123456789ABCDEF";
    out[0] = '%';
    out[1] = kDigits[byte >> 4];
    out[2] = kDigits[byte & 0x0F];
    return 3;
}

// A character as the host takes it: in UTF-8, or its bytes as %XX each.
int putHostCharacter(char* out, int cp, const unsigned char* first, int used) {
    if (cp >= 0 && !refusedByHost(cp)) return putUtf8(out, cp);
    int written = 0;
    for (int k = 0; k < used; ++k) written += putEscaped(out + written, first[k]);
    return written;
}

int putPart(const unsigned char* bytes, int length, Charset charset, char* out) {
    return writeCharacters(bytes, length, charset, out, putHostCharacter);
}

char folded(char c) { return c >= 'A' && c <= 'Z' ? char(c + 32) : c; }

unsigned foldedHash(int parent, const char* name) {
    unsigned h = 2166136261u ^ unsigned(parent + 1);
    for (; *name != '\0'; ++name) h = (h ^ static_cast<unsigned char>(folded(*name))) * 16777619u;
    return h;
}

// Lower case of ASCII letters, for comparing names as Windows and macOS folders do.
bool sameFolded(const char* a, const char* b) {
    for (;; ++a, ++b) {
        const char x = *a >= 'A' && *a <= 'Z' ? char(*a + 32) : *a;
        const char y = *b >= 'A' && *b <= 'Z' ? char(*b + 32) : *b;
        if (x != y) return false;
        if (x == '\0') return true;
    }
}

// Whether the `length` bytes of `name` up to its first dot are a name Windows keeps for a
// device (CON, PRN, AUX, NUL, COM1-COM9, LPT1-LPT9), which no file there can take.
bool isDeviceName(const char* name, int length) {
    int base = 0;
    while (base < length && name[base] != '.') ++base;
    char upper[5] = {};
    if (base < 3 || base > 4) return false;
    for (int i = 0; i < base; ++i) upper[i] = name[i] >= 'a' && name[i] <= 'z' ? char(name[i] - 32) : name[i];
    if (base == 3) {
        return std::strcmp(upper, "CON") == 0 || std::strcmp(upper, "PRN") == 0 ||
               std::strcmp(upper, "AUX") == 0 || std::strcmp(upper, "NUL") == 0;
    }
    return (std::strncmp(upper, "COM", 3) == 0 || std::strncmp(upper, "LPT", 3) == 0) &&
           upper[3] >= '1' && upper[3] <= '9';
}

}  // namespace

int hostNameOf(const FileEntry& file, char* out) {
    const Charset charset = file.shiftJisName ? Charset::kShiftJis : Charset::kHalfWidthKana;
    int n = putPart(file.name, file.nameLength, charset, out);
    if (file.extensionLength > 0) {
        out[n++] = '.';
        n += putPart(file.extension, file.extensionLength, charset, out + n);
    }
    if (n == 0) {
        // A name of no bytes at all.
        n = putEscaped(out, ' ');
    } else if (isDeviceName(out, n)) {
        // The last letter of the device's name escaped: CON.BAS becomes CO%4E.BAS.
        int base = 0;
        while (base < n && out[base] != '.') ++base;
        std::memmove(out + base + 2, out + base, std::size_t(n - base));
        putEscaped(out + base - 1, static_cast<unsigned char>(out[base - 1]));
        n += 2;
    } else if (out[n - 1] == '.' || out[n - 1] == ' ') {
        const unsigned char last = static_cast<unsigned char>(out[n - 1]);
        n += putEscaped(out + n - 1, last) - 1;
    }
    out[n] = '\0';
    return n;
}

int HostNames::find(const Volume& volume, int parent, const char* name, unsigned hash) const {
    for (int s = int(hash % kSlots);; s = (s + 1) % kSlots) {
        const int f = slotFile_[s];
        if (f < 0 || (volume.files[f].parent == parent && sameFolded(names_[f], name))) return s;
    }
}

void HostNames::set(const Volume& volume) {
    for (int s = 0; s < kSlots; ++s) slotFile_[s] = -1;
    for (int i = 0; i < volume.fileCount; ++i) {
        char* name = names_[i];
        const int parent = volume.files[i].parent;
        const int base = hostNameOf(volume.files[i], name);
        const int first = find(volume, parent, name, foldedHash(parent, name));
        if (slotFile_[first] < 0) {
            slotFile_[first] = i;
            slotNextSuffix_[first] = 2;
            continue;
        }
        // A name taken already: the next number it has not had, and no other name has.
        for (int suffix = slotNextSuffix_[first];; ++suffix) {
            std::snprintf(name + base, 9, " (%d)", suffix % 10000);
            const int slot = find(volume, parent, name, foldedHash(parent, name));
            if (slotFile_[slot] < 0) {
                slotFile_[slot] = i;
                slotNextSuffix_[slot] = 2;
                slotNextSuffix_[first] = suffix + 1;
                break;
            }
        }
    }
}

int HostNames::path(const Volume& volume, int i, char slash, char* out, int room) const {
    return joinPath(volume, i, slash, out, room, [this](int j) { return names_[j]; });
}

}  // namespace fs
