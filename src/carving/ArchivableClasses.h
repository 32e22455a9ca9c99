#pragma once

// Every class of the core that archives can name. Registering is an explicit call, not a
// static initialiser, since a static-library link drops the object files a program never
// references, and their initialisers with them: such a program would refuse those classes'
// archives as unknown.
class ArchivableClasses {
public:
    // Registers the decoders of every archivable class; the program calls it once at start-up,
    // before it reads any archive. Calling it again changes nothing. Any thread.
    static void registerAll();
};
