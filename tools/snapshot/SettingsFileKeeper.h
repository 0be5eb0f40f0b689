#pragma once

#include <juce_core/juce_core.h>

/** Keeps the settings file's bytes (or its absence) and restores them when destroyed; folders
    that the run created for it are removed again. */
class SettingsFileKeeper
{
public:
    explicit SettingsFileKeeper (juce::File fileToKeep)
        : file (std::move (fileToKeep)),
          existed (file.existsAsFile()),
          createdFolder (outermostMissingFolder (file))
    {
        if (existed)
            file.loadFileAsData (contents);
    }

    ~SettingsFileKeeper()
    {
        if (existed)
            file.replaceWithData (contents.getData(), contents.getSize());
        else if (createdFolder != juce::File())
            createdFolder.deleteRecursively();
        else
            file.deleteFile();
    }

private:
    static juce::File outermostMissingFolder (const juce::File& f)
    {
        juce::File missing;
        for (auto folder = f.getParentDirectory(); ! folder.exists() && folder != folder.getParentDirectory();
             folder = folder.getParentDirectory())
            missing = folder;
        return missing;
    }

    juce::File file;
    bool existed;
    juce::File createdFolder;
    juce::MemoryBlock contents;
};
