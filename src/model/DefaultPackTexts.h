#pragma once
// The texts of the built-in packs that stand alone: the desktop
// applications' packs and the site packs. The browser and editor packs, which
// are joined from pieces, live in DefaultPacks.cpp.

namespace tipwell::DefaultPacks::Texts {

extern const char fileManager[];
extern const char notion[];
extern const char slack[];
extern const char figma[];
extern const char googleDocs[];
extern const char zoom[];
extern const char teams[];
extern const char jetbrains[];
extern const char spotify[];
extern const char discord[];
extern const char obsidian[];
extern const char chatgptWeb[];
extern const char postman[];
extern const char linear[];
extern const char higgsfield[];

}  // namespace tipwell::DefaultPacks::Texts
