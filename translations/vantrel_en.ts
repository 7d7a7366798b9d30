<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en_US">
<context>
    <name>Common</name>
    <message>
        <source>The window</source>
        <translation>The window</translation>
    </message>
    <message>
        <source>%1 stopped: %2</source>
        <translation>%1 stopped: %2</translation>
    </message>
    <message>
        <source>out of memory</source>
        <translation>out of memory</translation>
    </message>
    <message>
        <source>an unexpected error</source>
        <translation>an unexpected error</translation>
    </message>
    <message>
        <source>Confirm</source>
        <translation>Confirm</translation>
    </message>
    <message>
        <source>&amp;Save</source>
        <translation>&amp;Save</translation>
    </message>
    <message>
        <source>&amp;Discard</source>
        <translation>&amp;Discard</translation>
    </message>
    <message>
        <source>&amp;Cancel</source>
        <translation>&amp;Cancel</translation>
    </message>
    <message>
        <source>&amp;Overwrite</source>
        <translation>&amp;Overwrite</translation>
    </message>
    <message>
        <source>&amp;Keep mine</source>
        <translation>&amp;Keep mine</translation>
    </message>
    <message>
        <source>Error</source>
        <translation>Error</translation>
    </message>
    <message>
        <source>All files sucesfully extracted.</source>
        <translation>All files successfully extracted.</translation>
    </message>
    <message>
        <source>All files sucesfully packed.</source>
        <translation>All files successfully packed.</translation>
    </message>
    <message>
        <source>Language</source>
        <translation>Language</translation>
    </message>
    <message>
        <source>The windows take the new language when the program is started again.</source>
        <translation>The windows take the new language when the program is started again.</translation>
    </message>
    <message>
        <source>%1 and %2 more</source>
        <translation>%1 and %2 more</translation>
    </message>
    <message>
        <source>Keep &amp;both</source>
        <translation>Keep &amp;both</translation>
    </message>
    <message>
        <source>&amp;Apply to all</source>
        <translation>&amp;Apply to all</translation>
    </message>
</context>
<context>
    <name>Explorer</name>
    <message>
        <source>Cannot create the workspace folder %1: %2</source>
        <translation>Cannot create the workspace folder %1: %2</translation>
    </message>
    <message>
        <source>Some plug-in files were skipped:</source>
        <translation>Some plug-in files were skipped:</translation>
    </message>
    <message>
        <source>About</source>
        <translation>About</translation>
    </message>
    <message>
        <source>Version %1 beta</source>
        <translation>Version %1 beta</translation>
    </message>
    <message>
        <source>Free software: GPL-3.0-or-later</source>
        <translation>Free software: GPL-3.0-or-later</translation>
    </message>
    <message>
        <source>GNU General Public License, version 3 or any later version</source>
        <translation>GNU General Public License, version 3 or any later version</translation>
    </message>
    <message>
        <source>Ok</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>%1 is read-only: it can be listed and extracted, not changed</source>
        <translation>%1 is read-only: it can be listed and extracted, not changed</translation>
    </message>
    <message>
        <source>The folder %1 cannot be written: a changed archive is written beside the old one</source>
        <translation>The folder %1 cannot be written: a changed archive is written beside the old one</translation>
    </message>
    <message>
        <source>%1: not a file</source>
        <translation>%1: not a file</translation>
    </message>
    <message>
        <source>the name has no object type (the text before its first dot)</source>
        <translation>the name has no object type (the text before its first dot)</translation>
    </message>
    <message>
        <source>the name cannot be written in code page %1</source>
        <translation>the name cannot be written in code page %1</translation>
    </message>
    <message>
        <source>Not added:</source>
        <translation>Not added:</translation>
    </message>
    <message numerus="yes">
        <source>The archive holds %n entry of these names: %1.</source>
        <translation>
            <numerusform>The archive holds %n entry of these names: %1.</numerusform>
            <numerusform>The archive holds %n entries of these names: %1.</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>The archive holds %n entries of these names: %1.</source>
        <translation>
            <numerusform>The archive holds %n entry of these names: %1.</numerusform>
            <numerusform>The archive holds %n entries of these names: %1.</numerusform>
        </translation>
    </message>
    <message>
        <source>Replace them? (No adds only the others.)</source>
        <translation>Replace them? (No adds only the others.)</translation>
    </message>
    <message>
        <source>Add files to the archive</source>
        <translation>Add files to the archive</translation>
    </message>
    <message>
        <source>All files</source>
        <translation>All files</translation>
    </message>
    <message>
        <source>Cannot open file %1</source>
        <translation>Cannot open file %1</translation>
    </message>
    <message>
        <source>Replace %1 with</source>
        <translation>Replace %1 with</translation>
    </message>
    <message numerus="yes">
        <source>%n entries</source>
        <translation>
            <numerusform>%n entry</numerusform>
            <numerusform>%n entries</numerusform>
        </translation>
    </message>
    <message>
        <source>Remove %1 from the archive ?</source>
        <translation>Remove %1 from the archive?</translation>
    </message>
    <message>
        <source>The changes are kept; nothing was written.</source>
        <translation>The changes are kept; nothing was written.</translation>
    </message>
    <message numerus="yes">
        <source>The %n entry written verify.</source>
        <translation>
            <numerusform>The %n entry written verifies.</numerusform>
            <numerusform>The %n entries written verify.</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>The %n entries written verify.</source>
        <translation>
            <numerusform>The %n entry written verifies.</numerusform>
            <numerusform>The %n entries written verify.</numerusform>
        </translation>
    </message>
    <message>
        <source>Save the archive as</source>
        <translation>Save the archive as</translation>
    </message>
    <message>
        <source>Heroes IV data files</source>
        <translation>Heroes IV data files</translation>
    </message>
    <message>
        <source>Export changes as</source>
        <translation>Export changes as</translation>
    </message>
    <message>
        <source>The changes waiting only remove entries, which a mod cannot do; nothing exported.</source>
        <translation>The changes waiting only remove entries, which a mod cannot do; nothing exported.</translation>
    </message>
    <message>
        <source>%1 is the archive open: give the mod a name of its own; nothing was exported.</source>
        <translation>%1 is the archive open: give the mod a name of its own; nothing was exported.</translation>
    </message>
    <message numerus="yes">
        <source>%n entry added or replaced in %1 exported to %2 (the changes themselves are not saved).</source>
        <translation>
            <numerusform>%n entry added or replaced in %1 exported to %2 (the changes themselves are not saved).</numerusform>
            <numerusform>%n entries added or replaced in %1 exported to %2 (the changes themselves are not saved).</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n entries added or replaced in %1 exported to %2 (the changes themselves are not saved).</source>
        <translation>
            <numerusform>%n entry added or replaced in %1 exported to %2 (the changes themselves are not saved).</numerusform>
            <numerusform>%n entries added or replaced in %1 exported to %2 (the changes themselves are not saved).</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n entry removed cannot be carried by a mod: the export leaves it out (Save removes it from the archive itself).</source>
        <translation>
            <numerusform>%n entry removed cannot be carried by a mod: the export leaves it out (Save removes it from the archive itself).</numerusform>
            <numerusform>%n entries removed cannot be carried by a mod: the export leaves them out (Save removes them from the archive itself).</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n entries removed cannot be carried by a mod: the export leaves them out (Save removes them from the archive itself).</source>
        <translation>
            <numerusform>%n entry removed cannot be carried by a mod: the export leaves it out (Save removes it from the archive itself).</numerusform>
            <numerusform>%n entries removed cannot be carried by a mod: the export leaves them out (Save removes them from the archive itself).</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n added</source>
        <translation>
            <numerusform>%n added</numerusform>
            <numerusform>%n added</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n replaced</source>
        <translation>
            <numerusform>%n replaced</numerusform>
            <numerusform>%n replaced</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n removed</source>
        <translation>
            <numerusform>%n removed</numerusform>
            <numerusform>%n removed</numerusform>
        </translation>
    </message>
    <message>
        <source>Save the changes to %1 (%2) ?</source>
        <translation>Save the changes to %1 (%2)?</translation>
    </message>
    <message>
        <source>Added from %1 (not saved yet)</source>
        <translation>Added from %1 (not saved yet)</translation>
    </message>
    <message>
        <source>Replaced by %1 (not saved yet)</source>
        <translation>Replaced by %1 (not saved yet)</translation>
    </message>
    <message>
        <source>Removed (not saved yet)</source>
        <translation>Removed (not saved yet)</translation>
    </message>
    <message>
        <source>Offset</source>
        <translation>Offset</translation>
    </message>
    <message>
        <source>Size after compress</source>
        <translation>Packed size</translation>
    </message>
    <message>
        <source>Size before compress</source>
        <translation>Unpacked size</translation>
    </message>
    <message>
        <source>Object type</source>
        <translation>Object type</translation>
    </message>
    <message>
        <source>Object name</source>
        <translation>Object name</translation>
    </message>
    <message>
        <source>Comments  (Developers path)</source>
        <translation>Comments (developer&apos;s path)</translation>
    </message>
    <message>
        <source>All items</source>
        <translation>All items</translation>
    </message>
    <message>
        <source>Tables</source>
        <translation>Tables</translation>
    </message>
    <message>
        <source>Strings</source>
        <translation>Strings</translation>
    </message>
    <message>
        <source>Sound</source>
        <translation>Sound</translation>
    </message>
    <message>
        <source>Movies (bik)</source>
        <translation>Movies (bik)</translation>
    </message>
    <message>
        <source>Maps</source>
        <translation>Maps</translation>
    </message>
    <message>
        <source>Fonts</source>
        <translation>Fonts</translation>
    </message>
    <message>
        <source>Animation</source>
        <translation>Animation</translation>
    </message>
    <message>
        <source>Creatures</source>
        <translation>Creatures</translation>
    </message>
    <message>
        <source>Creature sequence</source>
        <translation>Creature sequence</translation>
    </message>
    <message>
        <source>Creature combat</source>
        <translation>Creature combat</translation>
    </message>
    <message>
        <source>Object</source>
        <translation>Object</translation>
    </message>
    <message>
        <source>Object combat</source>
        <translation>Object combat</translation>
    </message>
    <message>
        <source>Combat table</source>
        <translation>Combat table</translation>
    </message>
    <message>
        <source>Castles</source>
        <translation>Castles</translation>
    </message>
    <message>
        <source>Terrain</source>
        <translation>Terrain</translation>
    </message>
    <message>
        <source>Battlefields</source>
        <translation>Battlefields</translation>
    </message>
    <message>
        <source>Transition</source>
        <translation>Transition</translation>
    </message>
    <message>
        <source>Layers</source>
        <translation>Layers</translation>
    </message>
    <message>
        <source>Bitmaps</source>
        <translation>Bitmaps</translation>
    </message>
    <message>
        <source>Двойной клик распакует ресурс
А клик на заголовке отсортирует</source>
        <translation>Double-click extracts the entry
A click on a column title sorts by it</translation>
    </message>
    <message>
        <source>&amp;File</source>
        <translation>&amp;File</translation>
    </message>
    <message>
        <source>&amp;Open</source>
        <translation>&amp;Open</translation>
    </message>
    <message>
        <source>Open r&amp;ecent</source>
        <translation>Open r&amp;ecent</translation>
    </message>
    <message>
        <source>&amp;Read again</source>
        <translation>&amp;Read again</translation>
    </message>
    <message>
        <source>&amp;Save</source>
        <translation>&amp;Save</translation>
    </message>
    <message>
        <source>Save &amp;as...</source>
        <translation>Save &amp;as...</translation>
    </message>
    <message>
        <source>Export &amp;changes...</source>
        <translation>Export &amp;changes...</translation>
    </message>
    <message>
        <source>E&amp;xit</source>
        <translation>E&amp;xit</translation>
    </message>
    <message>
        <source>&amp;Action</source>
        <translation>&amp;Action</translation>
    </message>
    <message>
        <source>Extract &amp;current</source>
        <translation>Extract &amp;current</translation>
    </message>
    <message>
        <source>Extract &amp;selected</source>
        <translation>Extract &amp;selected</translation>
    </message>
    <message>
        <source>Extract &amp;all</source>
        <translation>Extract &amp;all</translation>
    </message>
    <message>
        <source>Extract selected &amp;to...</source>
        <translation>Extract selected &amp;to...</translation>
    </message>
    <message>
        <source>Extract all t&amp;o...</source>
        <translation>Extract all t&amp;o...</translation>
    </message>
    <message>
        <source>A&amp;dd files...</source>
        <translation>A&amp;dd files...</translation>
    </message>
    <message>
        <source>&amp;Replace entry...</source>
        <translation>&amp;Replace entry...</translation>
    </message>
    <message>
        <source>De&amp;lete</source>
        <translation>De&amp;lete</translation>
    </message>
    <message>
        <source>&amp;Verify archive</source>
        <translation>&amp;Verify archive</translation>
    </message>
    <message>
        <source>&amp;View</source>
        <translation>&amp;View</translation>
    </message>
    <message>
        <source>&amp;Preview</source>
        <translation>&amp;Preview</translation>
    </message>
    <message>
        <source>&amp;Language</source>
        <translation>&amp;Language</translation>
    </message>
    <message>
        <source>&amp;System</source>
        <translation>&amp;System</translation>
    </message>
    <message>
        <source>&amp;Plugins</source>
        <translation>&amp;Plugins</translation>
    </message>
    <message>
        <source>&amp;Help</source>
        <translation>&amp;Help</translation>
    </message>
    <message>
        <source>&amp;About</source>
        <translation>&amp;About</translation>
    </message>
    <message>
        <source>Find</source>
        <translation>Find</translation>
    </message>
    <message>
        <source>Extract current</source>
        <translation>Extract current</translation>
    </message>
    <message>
        <source>Extract selected</source>
        <translation>Extract selected</translation>
    </message>
    <message>
        <source>Extract all</source>
        <translation>Extract all</translation>
    </message>
    <message>
        <source>Open in Image converter</source>
        <translation>Open in Image converter</translation>
    </message>
    <message>
        <source>Open in Tables editor</source>
        <translation>Open in Tables editor</translation>
    </message>
    <message>
        <source>Replace entry...</source>
        <translation>Replace entry...</translation>
    </message>
    <message>
        <source>Delete</source>
        <translation>Delete</translation>
    </message>
    <message>
        <source>No archive is open</source>
        <translation>No archive is open</translation>
    </message>
    <message>
        <source>Write the changes into the archive</source>
        <translation>Write the changes into the archive</translation>
    </message>
    <message>
        <source>&amp;Take into the archive</source>
        <translation>&amp;Take into the archive</translation>
    </message>
    <message>
        <source>Each file named replaces its entry; Save writes the archive</source>
        <translation>Each file named replaces its entry; Save writes the archive</translation>
    </message>
    <message>
        <source>Ignore</source>
        <translation>Ignore</translation>
    </message>
    <message numerus="yes">
        <source>%n file extracted from this archive changed on disk: %1.</source>
        <translation>
            <numerusform>%n file extracted from this archive changed on disk: %1.</numerusform>
            <numerusform>%n files extracted from this archive changed on disk: %1.</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n files extracted from this archive changed on disk: %1.</source>
        <translation>
            <numerusform>%n file extracted from this archive changed on disk: %1.</numerusform>
            <numerusform>%n files extracted from this archive changed on disk: %1.</numerusform>
        </translation>
    </message>
    <message>
        <source>(none)</source>
        <translation>(none)</translation>
    </message>
    <message>
        <source>Фильтровать по типу ресурса</source>
        <translation>Filter by entry type</translation>
    </message>
    <message>
        <source>Find by name (* and ? as wildcards)</source>
        <translation>Find by name (* and ? as wildcards)</translation>
    </message>
    <message>
        <source>Shows the entries whose object name holds this text, in any case; * stands for any run of characters, ? for any one</source>
        <translation>Shows the entries whose object name holds this text, in any case; * stands for any run of characters, ? for any one</translation>
    </message>
    <message>
        <source>%1: added from %2 (not saved yet)</source>
        <translation>%1: added from %2 (not saved yet)</translation>
    </message>
    <message>
        <source>%1: replaced by %2 (not saved yet)</source>
        <translation>%1: replaced by %2 (not saved yet)</translation>
    </message>
    <message>
        <source>Out of memory while listing %1: the archive has more entries than this computer can show.</source>
        <translation>Out of memory while listing %1: the archive has more entries than this computer can show.</translation>
    </message>
    <message>
        <source>Select Heroes IV data file</source>
        <translation>Select Heroes IV data file</translation>
    </message>
    <message>
        <source>%1 of %2</source>
        <translation>%1 of %2</translation>
    </message>
    <message>
        <source>Out of memory while extracting from %1; the files extracted before are complete.</source>
        <translation>Out of memory while extracting from %1; the files extracted before are complete.</translation>
    </message>
    <message numerus="yes">
        <source>Extracted %n entry to %1.</source>
        <translation>
            <numerusform>Extracted %n entry to %1.</numerusform>
            <numerusform>Extracted %n entries to %1.</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>Extracted %n entries to %1.</source>
        <translation>
            <numerusform>Extracted %n entry to %1.</numerusform>
            <numerusform>Extracted %n entries to %1.</numerusform>
        </translation>
    </message>
    <message>
        <source>Cannot create a folder for the dragged files in %1: %2</source>
        <translation>Cannot create a folder for the dragged files in %1: %2</translation>
    </message>
    <message numerus="yes">
        <source>Extract %n selected files ?</source>
        <translation>
            <numerusform>Extract %n selected file?</numerusform>
            <numerusform>Extract %n selected files?</numerusform>
        </translation>
    </message>
    <message>
        <source>Out of memory while verifying %1</source>
        <translation>Out of memory while verifying %1</translation>
    </message>
    <message>
        <source>Extract file  %1  ?</source>
        <translation>Extract file %1?</translation>
    </message>
    <message>
        <source>Kept your changed %1</source>
        <translation>Kept your changed %1</translation>
    </message>
    <message>
        <source>Extracted to %1</source>
        <translation>Extracted to %1</translation>
    </message>
    <message>
        <source>Out of memory while extracting from %1</source>
        <translation>Out of memory while extracting from %1</translation>
    </message>
    <message>
        <source>Extract all files ?</source>
        <translation>Extract all files?</translation>
    </message>
    <message numerus="yes">
        <source>%n entry into %1.</source>
        <translation>
            <numerusform>%n entry into %1.</numerusform>
            <numerusform>%n entries into %1.</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n entries into %1.</source>
        <translation>
            <numerusform>%n entry into %1.</numerusform>
            <numerusform>%n entries into %1.</numerusform>
        </translation>
    </message>
    <message>
        <source>Extract to</source>
        <translation>Extract to</translation>
    </message>
    <message>
        <source>Original archive (the one the changes are made against)</source>
        <translation>Original archive (the one the changes are made against)</translation>
    </message>
    <message>
        <source>No entry is added or changed against %1; nothing exported.</source>
        <translation>No entry is added or changed against %1; nothing exported.</translation>
    </message>
    <message numerus="yes">
        <source>%n entry added or changed against %1 exported to %2.</source>
        <translation>
            <numerusform>%n entry added or changed against %1 exported to %2.</numerusform>
            <numerusform>%n entries added or changed against %1 exported to %2.</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n entries added or changed against %1 exported to %2.</source>
        <translation>
            <numerusform>%n entry added or changed against %1 exported to %2.</numerusform>
            <numerusform>%n entries added or changed against %1 exported to %2.</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n of them is damaged, as in %1:</source>
        <translation>
            <numerusform>%n of them is damaged, as in %1:</numerusform>
            <numerusform>%n of them are damaged, as in %1:</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n of them are damaged, as in %1:</source>
        <translation>
            <numerusform>%n of them is damaged, as in %1:</numerusform>
            <numerusform>%n of them are damaged, as in %1:</numerusform>
        </translation>
    </message>
    <message>
        <source>%1 in %2 differs from the archive&apos;s entry: it was changed since it was extracted.</source>
        <translation>%1 in %2 differs from the archive&apos;s entry: it was changed since it was extracted.</translation>
    </message>
    <message numerus="yes">
        <source>%n files in %1 differ from the archive&apos;s entries: they were changed since they were extracted:</source>
        <translation>
            <numerusform>%n file in %1 differs from the archive&apos;s entries: it was changed since it was extracted:</numerusform>
            <numerusform>%n files in %1 differ from the archive&apos;s entries: they were changed since they were extracted:</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>Kept %n file you changed, as they are:</source>
        <translation>
            <numerusform>Kept %n file you changed, as it is:</numerusform>
            <numerusform>Kept %n files you changed, as they are:</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>Kept %n files you changed, as they are:</source>
        <translation>
            <numerusform>Kept %n file you changed, as it is:</numerusform>
            <numerusform>Kept %n files you changed, as they are:</numerusform>
        </translation>
    </message>
    <message>
        <source>Mod maker</source>
        <translation>Mod maker</translation>
    </message>
    <message>
        <source>Gzip utility</source>
        <translation>Gzip utility</translation>
    </message>
    <message>
        <source>Tables editor</source>
        <translation>Tables editor</translation>
    </message>
    <message>
        <source>Image converter</source>
        <translation>Image converter</translation>
    </message>
    <message>
        <source>No plug-in in the Plugins menu opens tables.</source>
        <translation>No plug-in in the Plugins menu opens tables.</translation>
    </message>
    <message>
        <source>No plug-in in the Plugins menu opens creature animations or layered bitmaps.</source>
        <translation>No plug-in in the Plugins menu opens creature animations or layered bitmaps.</translation>
    </message>
    <message>
        <source>Transparent</source>
        <translation>Transparent</translation>
    </message>
    <message>
        <source>Antialiasing</source>
        <translation>Antialiasing</translation>
    </message>
    <message>
        <source>Animated</source>
        <translation>Animated</translation>
    </message>
    <message numerus="yes">
        <source>%1: %n rows</source>
        <translation>
            <numerusform>%1: %n row</numerusform>
            <numerusform>%1: %n rows</numerusform>
        </translation>
    </message>
    <message>
        <source>%1: the first %2 of %3 rows (reading the rest)</source>
        <translation>%1: the first %2 of %3 rows (reading the rest)</translation>
    </message>
    <message>
        <source>Play</source>
        <translation>Play</translation>
    </message>
    <message>
        <source>Stop</source>
        <translation>Stop</translation>
    </message>
    <message>
        <source>The sound cannot be read: %1</source>
        <translation>The sound cannot be read: %1</translation>
    </message>
    <message>
        <source>%1: MP3, %2 bytes</source>
        <translation>%1: MP3, %2 bytes</translation>
    </message>
    <message>
        <source>No audio device here: the sound cannot be played.</source>
        <translation>No audio device here: the sound cannot be played.</translation>
    </message>
    <message>
        <source>This build has no sound player.</source>
        <translation>This build has no sound player.</translation>
    </message>
    <message>
        <source>%1, %2 bytes packed, %3 unpacked; the first bytes:</source>
        <translation>%1, %2 bytes packed, %3 unpacked; the first bytes:</translation>
    </message>
    <message>
        <source>Select an entry to preview it</source>
        <translation>Select an entry to preview it</translation>
    </message>
    <message>
        <source>Extra object %1 (no data)</source>
        <translation>Extra object %1 (no data)</translation>
    </message>
    <message>
        <source>, %1 bytes packed, %2 unpacked</source>
        <translation>, %1 bytes packed, %2 unpacked</translation>
    </message>
    <message>
        <source>Версия игры</source>
        <translation>Game version</translation>
    </message>
    <message>
        <source>Кол-во запакованных файлов</source>
        <translation>Number of packed files</translation>
    </message>
    <message>
        <source>Game version:</source>
        <translation>Game version:</translation>
    </message>
    <message>
        <source>Packed entries:</source>
        <translation>Packed entries:</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>Stop here: the files already done stay, nothing half-written is left</source>
        <translation>Stop here: the files already done stay, nothing half-written is left</translation>
    </message>
    <message>
        <source>Unknown</source>
        <translation>Unknown</translation>
    </message>
    <message>
        <source>Open &amp;with...</source>
        <translation>Open &amp;with...</translation>
    </message>
    <message>
        <source>The entry&apos;s extracted file in the program this desktop opens it with</source>
        <translation>The entry&apos;s extracted file in the program this desktop opens it with</translation>
    </message>
    <message>
        <source>P&amp;roperties</source>
        <translation>P&amp;roperties</translation>
    </message>
    <message>
        <source>&amp;Columns</source>
        <translation>&amp;Columns</translation>
    </message>
    <message>
        <source>Open with...</source>
        <translation>Open with...</translation>
    </message>
    <message>
        <source>Properties</source>
        <translation>Properties</translation>
    </message>
    <message>
        <source>%1 bytes</source>
        <translation>%1 bytes</translation>
    </message>
    <message>
        <source>%1 KB</source>
        <translation>%1 KB</translation>
    </message>
    <message>
        <source>%1 MB</source>
        <translation>%1 MB</translation>
    </message>
    <message>
        <source>No program on this desktop opens %1.</source>
        <translation>No program on this desktop opens %1.</translation>
    </message>
    <message>
        <source>Object type: %1</source>
        <translation>Object type: %1</translation>
    </message>
    <message>
        <source>An extra object: a record without data.</source>
        <translation>An extra object: a record without data.</translation>
    </message>
    <message>
        <source>Developer path: %1</source>
        <translation>Developer path: %1</translation>
    </message>
    <message>
        <source>Offset: %1</source>
        <translation>Offset: %1</translation>
    </message>
    <message>
        <source>Packed: %1 bytes; unpacked: %2 bytes (%3 % of it)</source>
        <translation>Packed: %1 bytes; unpacked: %2 bytes (%3 % of it)</translation>
    </message>
    <message>
        <source>Stored as it is (no gzip member).</source>
        <translation>Stored as it is (no gzip member).</translation>
    </message>
    <message>
        <source>Gzip member: method %1%2, flags %3, extra flags %4, system %5</source>
        <translation>Gzip member: method %1%2, flags %3, extra flags %4, system %5</translation>
    </message>
    <message>
        <source> (deflate)</source>
        <translation> (deflate)</translation>
    </message>
    <message>
        <source>Name in the member: %1</source>
        <translation>Name in the member: %1</translation>
    </message>
    <message>
        <source>Modified: %1</source>
        <translation>Modified: %1</translation>
    </message>
    <message>
        <source>CRC-32: %1; length: %2</source>
        <translation>CRC-32: %1; length: %2</translation>
    </message>
    <message>
        <source>No gzip member header at its offset.</source>
        <translation>No gzip member header at its offset.</translation>
    </message>
    <message>
        <source>Verify: the entry holds together.</source>
        <translation>Verify: the entry holds together.</translation>
    </message>
    <message>
        <source>Verify: %1</source>
        <translation>Verify: %1</translation>
    </message>
    <message numerus="yes">
        <source>%n selected, %1 unpacked</source>
        <translation>
            <numerusform>%n selected, %1 unpacked</numerusform>
            <numerusform>%n selected, %1 unpacked</numerusform>
        </translation>
    </message>
    <message>
        <source>Kept your changed %1; the archive&apos;s entry is beside it as %2</source>
        <translation>Kept your changed %1; the archive&apos;s entry is beside it as %2</translation>
    </message>
    <message>
        <source>Overwrite it with the archive&apos;s entry, keep yours, or keep both (the archive&apos;s entry beside yours as %1)?</source>
        <translation>Overwrite it with the archive&apos;s entry, keep yours, or keep both (the archive&apos;s entry beside yours as %1)?</translation>
    </message>
    <message>
        <source>File %1 of %2: %3.</source>
        <translation>File %1 of %2: %3.</translation>
    </message>
    <message numerus="yes">
        <source>Wrote %n entry beside the file you changed:</source>
        <translation>
            <numerusform>Wrote %n entry beside the file you changed:</numerusform>
            <numerusform>Wrote %n entries beside the files you changed:</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>Wrote %n entries beside the files you changed:</source>
        <translation>
            <numerusform>Wrote %n entry beside the file you changed:</numerusform>
            <numerusform>Wrote %n entries beside the files you changed:</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%1: %n frame</source>
        <translation>
            <numerusform>%1: %n frame</numerusform>
            <numerusform>%1: %n frames</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%1: %n frames</source>
        <translation>
            <numerusform>%1: %n frame</numerusform>
            <numerusform>%1: %n frames</numerusform>
        </translation>
    </message>
    <message>
        <source>%1: %2 x %3</source>
        <translation>%1: %2 x %3</translation>
    </message>
    <message>
        <source>Show &amp;bytes</source>
        <translation>Show &amp;bytes</translation>
    </message>
    <message>
        <source>The entry&apos;s first bytes as hex</source>
        <translation>The entry&apos;s first bytes as hex</translation>
    </message>
    <message>
        <source>%1: %2 bytes of text</source>
        <translation>%1: %2 bytes of text</translation>
    </message>
    <message>
        <source>Extra objects</source>
        <translation>Extra objects</translation>
    </message>
</context>
<context>
    <name>Gzip</name>
    <message>
        <source>Failed</source>
        <translation>Failed</translation>
    </message>
    <message>
        <source>Gzip utulity</source>
        <translation>Gzip utility</translation>
    </message>
    <message>
        <source>File name:</source>
        <translation>File name:</translation>
    </message>
    <message>
        <source>Имя файла</source>
        <translation>File name</translation>
    </message>
    <message>
        <source>Выбрать файл</source>
        <translation>Choose a file</translation>
    </message>
    <message>
        <source>Action:</source>
        <translation>Action:</translation>
    </message>
    <message>
        <source>Gzip</source>
        <translation>Gzip</translation>
    </message>
    <message>
        <source>Заархивировать файл</source>
        <translation>Compress the file with gzip</translation>
    </message>
    <message>
        <source>Ungzip</source>
        <translation>Ungzip</translation>
    </message>
    <message>
        <source>Разархивировать файл</source>
        <translation>Uncompress the gzip file</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>Close</translation>
    </message>
    <message>
        <source>Закрыть</source>
        <translation>Close</translation>
    </message>
    <message>
        <source>Progress:</source>
        <translation>Progress:</translation>
    </message>
    <message>
        <source>All files</source>
        <translation>All files</translation>
    </message>
    <message>
        <source>Select file</source>
        <translation>Select file</translation>
    </message>
    <message>
        <source>Started</source>
        <translation>Started</translation>
    </message>
    <message>
        <source>Finished</source>
        <translation>Finished</translation>
    </message>
</context>
<context>
    <name>Packer</name>
    <message>
        <source>Object type</source>
        <translation>Object type</translation>
    </message>
    <message>
        <source>Object name</source>
        <translation>Object name</translation>
    </message>
    <message>
        <source>Size</source>
        <translation>Size</translation>
    </message>
    <message>
        <source>Path</source>
        <translation>Path</translation>
    </message>
    <message>
        <source>Mod maker</source>
        <translation>Mod maker</translation>
    </message>
    <message>
        <source>&amp;File</source>
        <translation>&amp;File</translation>
    </message>
    <message>
        <source>&amp;Open preset</source>
        <translation>&amp;Open preset</translation>
    </message>
    <message>
        <source>&amp;Save preset</source>
        <translation>&amp;Save preset</translation>
    </message>
    <message>
        <source>E&amp;xit</source>
        <translation>E&amp;xit</translation>
    </message>
    <message>
        <source>&amp;Update archive...</source>
        <translation>&amp;Update archive...</translation>
    </message>
    <message>
        <source>&amp;Make</source>
        <translation>&amp;Make</translation>
    </message>
    <message>
        <source>Remove all</source>
        <translation>Remove all</translation>
    </message>
    <message>
        <source>Add all</source>
        <translation>Add all</translation>
    </message>
    <message>
        <source>Add selected</source>
        <translation>Add selected</translation>
    </message>
    <message>
        <source>Entries:</source>
        <translation>Entries:</translation>
    </message>
    <message>
        <source>Co&amp;mpression:</source>
        <translation>Co&amp;mpression:</translation>
    </message>
    <message>
        <source>Standard (same bytes as the original tools)</source>
        <translation>Standard (the game&apos;s bytes)</translation>
    </message>
    <message>
        <source>Smallest (for releasing a mod)</source>
        <translation>Smallest (for a release)</translation>
    </message>
    <message>
        <source>Fast (for trying a mod)</source>
        <translation>Fast (for trying out)</translation>
    </message>
    <message>
        <source>Standard: zlib level 6, as the game&apos;s own tools pack. Smallest: libdeflate level 12, smaller than zlib&apos;s best and slower. Fast: libdeflate level 4, many times quicker and a little larger; the game reads all three</source>
        <translation>Standard: zlib level 6, as the game&apos;s own tools pack. Smallest: libdeflate level 12, smaller than zlib&apos;s best and slower. Fast: libdeflate level 4, many times quicker and a little larger; the game reads all three</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Cancel</translation>
    </message>
    <message numerus="yes">
        <source>Remove all %n entries from the list ?</source>
        <translation>
            <numerusform>Remove the %n entry from the list?</numerusform>
            <numerusform>Remove all %n entries from the list?</numerusform>
        </translation>
    </message>
    <message>
        <source>Presets files</source>
        <translation>Preset files</translation>
    </message>
    <message numerus="yes">
        <source>The list of %n entries is not saved in a preset or an archive. Close anyway ?</source>
        <translation>
            <numerusform>The list of %n entry is not saved in a preset or an archive. Close anyway?</numerusform>
            <numerusform>The list of %n entries is not saved in a preset or an archive. Close anyway?</numerusform>
        </translation>
    </message>
    <message>
        <source>the row is empty</source>
        <translation>the row is empty</translation>
    </message>
    <message>
        <source>Row 1 has no object type: %1. Nothing was packed.</source>
        <translation>Row 1 has no object type: %1. Nothing was packed.</translation>
    </message>
    <message>
        <source>Heroes IV data files</source>
        <translation>Heroes IV data files</translation>
    </message>
    <message numerus="yes">
        <source>Packed %n entry into %1.</source>
        <translation>
            <numerusform>Packed %n entry into %1.</numerusform>
            <numerusform>Packed %n entries into %1.</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>Packed %n entries into %1.</source>
        <translation>
            <numerusform>Packed %n entry into %1.</numerusform>
            <numerusform>Packed %n entries into %1.</numerusform>
        </translation>
    </message>
    <message>
        <source>Archive to update</source>
        <translation>Archive to update</translation>
    </message>
    <message>
        <source>Remove %1 from the list ?</source>
        <translation>Remove %1 from the list?</translation>
    </message>
    <message>
        <source>&amp;Developer path:</source>
        <translation>&amp;Developer path:</translation>
    </message>
    <message>
        <source>from the folders</source>
        <translation>from the folders</translation>
    </message>
    <message>
        <source>What every entry records as its developer path. Empty: the file&apos;s folder relative to the workspace (extracted\table\), or the object type (table\) for a folder outside it; never a path of this computer</source>
        <translation>What every entry records as its developer path. Empty: the file&apos;s folder relative to the workspace (extracted\table\), or the object type (table\) for a folder outside it; never a path of this computer</translation>
    </message>
</context>
<context>
    <name>Tables</name>
    <message>
        <source>Find:</source>
        <translation>Find:</translation>
    </message>
    <message>
        <source>Find next</source>
        <translation>Find next</translation>
    </message>
    <message>
        <source>Close the find bar (Esc)</source>
        <translation>Close the find bar (Esc)</translation>
    </message>
    <message>
        <source>Replace with:</source>
        <translation>Replace with:</translation>
    </message>
    <message>
        <source>Replace</source>
        <translation>Replace</translation>
    </message>
    <message>
        <source>Replace all</source>
        <translation>Replace all</translation>
    </message>
    <message>
        <source>&amp;Match case</source>
        <translation>&amp;Match case</translation>
    </message>
    <message>
        <source>&amp;Whole word</source>
        <translation>&amp;Whole word</translation>
    </message>
    <message>
        <source>Only where the text stands as a word of its own, not inside a longer one</source>
        <translation>Only where the text stands as a word of its own, not inside a longer one</translation>
    </message>
    <message>
        <source>Not found</source>
        <translation>Not found</translation>
    </message>
    <message numerus="yes">
        <source>%n replaced</source>
        <translation>
            <numerusform>%n replaced</numerusform>
            <numerusform>%n replaced</numerusform>
        </translation>
    </message>
    <message>
        <source>&amp;File</source>
        <translation>&amp;File</translation>
    </message>
    <message>
        <source>&amp;Open</source>
        <translation>&amp;Open</translation>
    </message>
    <message>
        <source>&amp;Import CSV</source>
        <translation>&amp;Import CSV</translation>
    </message>
    <message>
        <source>&amp;Save</source>
        <translation>&amp;Save</translation>
    </message>
    <message>
        <source>&amp;Export</source>
        <translation>&amp;Export</translation>
    </message>
    <message>
        <source>E&amp;xit</source>
        <translation>E&amp;xit</translation>
    </message>
    <message>
        <source>Fix first row</source>
        <translation>Fix first row</translation>
    </message>
    <message>
        <source>Закрепить первую строчку</source>
        <translation>Keep the first row in view</translation>
    </message>
    <message>
        <source>Cr/Lf</source>
        <translation>Cr/Lf</translation>
    </message>
    <message>
        <source>Вставить символ перевода строки
в формате игры</source>
        <translation>Insert a line break
in the game&apos;s format</translation>
    </message>
    <message>
        <source>Western (1252)</source>
        <translation>Western (1252)</translation>
    </message>
    <message>
        <source>Cyrillic (1251)</source>
        <translation>Cyrillic (1251)</translation>
    </message>
    <message>
        <source>Code page of the table&apos;s texts</source>
        <translation>Code page of the table&apos;s texts</translation>
    </message>
    <message>
        <source>Entries:</source>
        <translation>Entries:</translation>
    </message>
    <message>
        <source>Кол-во записей</source>
        <translation>Number of entries</translation>
    </message>
    <message>
        <source>&amp;Edit</source>
        <translation>&amp;Edit</translation>
    </message>
    <message>
        <source>&amp;Undo</source>
        <translation>&amp;Undo</translation>
    </message>
    <message>
        <source>&amp;Redo</source>
        <translation>&amp;Redo</translation>
    </message>
    <message>
        <source>&amp;Copy</source>
        <translation>&amp;Copy</translation>
    </message>
    <message>
        <source>&amp;Paste</source>
        <translation>&amp;Paste</translation>
    </message>
    <message>
        <source>&amp;Find...</source>
        <translation>&amp;Find...</translation>
    </message>
    <message>
        <source>Find &amp;next</source>
        <translation>Find &amp;next</translation>
    </message>
    <message>
        <source>R&amp;eplace...</source>
        <translation>R&amp;eplace...</translation>
    </message>
    <message>
        <source>Сохранить изменения ?</source>
        <translation>Save the changes?</translation>
    </message>
    <message>
        <source>All files</source>
        <translation>All files</translation>
    </message>
    <message>
        <source>Select table file</source>
        <translation>Select table file</translation>
    </message>
    <message>
        <source>CSV files</source>
        <translation>CSV files</translation>
    </message>
    <message>
        <source>Select CSV file</source>
        <translation>Select CSV file</translation>
    </message>
    <message>
        <source>Import CSV</source>
        <translation>Import CSV</translation>
    </message>
    <message>
        <source>%1 (imported)</source>
        <translation>%1 (imported)</translation>
    </message>
    <message>
        <source>Some characters you typed have no place in the %1 code page and were saved as &quot;?&quot; (the first in row %2, column %3).</source>
        <translation>Some characters you typed have no place in the %1 code page and were saved as &quot;?&quot; (the first in row %2, column %3).</translation>
    </message>
    <message>
        <source>Html file</source>
        <translation>Html file</translation>
    </message>
    <message>
        <source>Csv file</source>
        <translation>Csv file</translation>
    </message>
    <message>
        <source>CSV, the table&apos;s own bytes</source>
        <translation>CSV, the table&apos;s own bytes</translation>
    </message>
    <message>
        <source>%1 already exists. Replace it?</source>
        <translation>%1 already exists. Replace it?</translation>
    </message>
    <message>
        <source>The table was exported as %1 to %2.</source>
        <translation>The table was exported as %1 to %2.</translation>
    </message>
    <message>
        <source>HTML</source>
        <translation>HTML</translation>
    </message>
    <message>
        <source>CSV (the table&apos;s own bytes)</source>
        <translation>CSV (the table&apos;s own bytes)</translation>
    </message>
    <message>
        <source>CSV (UTF-8)</source>
        <translation>CSV (UTF-8)</translation>
    </message>
    <message>
        <source>Edit cell</source>
        <translation>Edit cell</translation>
    </message>
    <message>
        <source>Tables editor</source>
        <translation>Tables editor</translation>
    </message>
    <message>
        <source>%1 was changed on disk by another program.</source>
        <translation>%1 was changed on disk by another program.</translation>
    </message>
    <message>
        <source>Load it again (the changes in this window are lost), or keep the table as this window shows it (Save then asks before replacing the file)?</source>
        <translation>Load it again (the changes in this window are lost), or keep the table as this window shows it (Save then asks before replacing the file)?</translation>
    </message>
    <message>
        <source>Tables editor – %1</source>
        <translation>Tables editor – %1</translation>
    </message>
    <message>
        <source>%1 was changed on disk by another program since this window read it. Replace it with the table shown here?</source>
        <translation>%1 was changed on disk by another program since this window read it. Replace it with the table shown here?</translation>
    </message>
    <message>
        <source>%1 is open in another table editor window; save it there, or choose another name.</source>
        <translation>%1 is open in another table editor window; save it there, or choose another name.</translation>
    </message>
</context>
<context>
    <name>Viewer</name>
    <message>
        <source>ImgForm</source>
        <translation>Image converter</translation>
    </message>
    <message>
        <source>File type</source>
        <translation>File type</translation>
    </message>
    <message>
        <source>Frames</source>
        <translation>Frames</translation>
    </message>
    <message>
        <source>Width</source>
        <translation>Width</translation>
    </message>
    <message>
        <source>Height</source>
        <translation>Height</translation>
    </message>
    <message>
        <source>Frame:</source>
        <translation>Frame:</translation>
    </message>
    <message>
        <source>Transparent</source>
        <translation>Transparent</translation>
    </message>
    <message>
        <source>Antialiasing</source>
        <translation>Antialiasing</translation>
    </message>
    <message>
        <source>Shadow</source>
        <translation>Shadow</translation>
    </message>
    <message>
        <source>Animated</source>
        <translation>Animated</translation>
    </message>
    <message>
        <source>Save as bmp</source>
        <translation>Save as bmp</translation>
    </message>
    <message>
        <source>Save as png</source>
        <translation>Save as png</translation>
    </message>
    <message>
        <source>Save as gif</source>
        <translation>Save as gif</translation>
    </message>
    <message>
        <source>Save frame as png...</source>
        <translation>Save frame as png...</translation>
    </message>
    <message>
        <source>Copy frame</source>
        <translation>Copy frame</translation>
    </message>
    <message>
        <source>Import frames...</source>
        <translation>Import frames...</translation>
    </message>
    <message>
        <source>Save re-skinned file...</source>
        <translation>Save re-skinned file...</translation>
    </message>
    <message>
        <source>Bad data in file</source>
        <translation>Bad data in file</translation>
    </message>
    <message>
        <source>Png files</source>
        <translation>Png files</translation>
    </message>
    <message>
        <source>Save frame as Png</source>
        <translation>Save frame as Png</translation>
    </message>
    <message>
        <source>Frame %1 written to %2.</source>
        <translation>Frame %1 written to %2.</translation>
    </message>
    <message>
        <source>the files chosen are no frames of %1 (Save as png names them &lt;name&gt;_&lt;frame&gt;.png)</source>
        <translation>the files chosen are no frames of %1 (Save as png names them &lt;name&gt;_&lt;frame&gt;.png)</translation>
    </message>
    <message>
        <source>Round them (opaque from half opacity up, clear below) and import?</source>
        <translation>Round them (opaque from half opacity up, clear below) and import?</translation>
    </message>
    <message>
        <source>%1; nothing was changed.</source>
        <translation>%1; nothing was changed.</translation>
    </message>
    <message>
        <source>%1 (re-skinned)</source>
        <translation>%1 (re-skinned)</translation>
    </message>
    <message>
        <source>Save re-skinned file... writes it.</source>
        <translation>Save re-skinned file... writes it.</translation>
    </message>
    <message>
        <source>Import frames (a PNG sequence, or a sprite sheet)</source>
        <translation>Import frames (a PNG sequence, or a sprite sheet)</translation>
    </message>
    <message>
        <source>Re-skinned file written to %1.</source>
        <translation>Re-skinned file written to %1.</translation>
    </message>
    <message>
        <source>Save re-skinned file</source>
        <translation>Save re-skinned file</translation>
    </message>
    <message>
        <source>All files</source>
        <translation>All files</translation>
    </message>
    <message>
        <source>There is no frame to save: choose a Creature or Layer file first.</source>
        <translation>There is no frame to save: choose a Creature or Layer file first.</translation>
    </message>
    <message>
        <source>Gif files</source>
        <translation>Gif files</translation>
    </message>
    <message>
        <source>Save as animated Gif</source>
        <translation>Save as animated Gif</translation>
    </message>
    <message numerus="yes">
        <source>Animation of %n frame written to %1.</source>
        <translation>
            <numerusform>Animation of %n frame written to %1.</numerusform>
            <numerusform>Animation of %n frames written to %1.</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>Animation of %n frames written to %1.</source>
        <translation>
            <numerusform>Animation of %n frame written to %1.</numerusform>
            <numerusform>Animation of %n frames written to %1.</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n frame written: %1 to %2.</source>
        <translation>
            <numerusform>%n frame written: %1 to %2.</numerusform>
            <numerusform>%n frames written: %1 to %2.</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n frames written: %1 to %2.</source>
        <translation>
            <numerusform>%n frame written: %1 to %2.</numerusform>
            <numerusform>%n frames written: %1 to %2.</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n frame written: %1.</source>
        <translation>
            <numerusform>%n frame written: %1.</numerusform>
            <numerusform>%n frames written: %1.</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n frames written: %1.</source>
        <translation>
            <numerusform>%n frame written: %1.</numerusform>
            <numerusform>%n frames written: %1.</numerusform>
        </translation>
    </message>
    <message>
        <source>Layer</source>
        <translation>Layer</translation>
    </message>
    <message>
        <source>Object</source>
        <translation>Object</translation>
    </message>
    <message>
        <source>Creature</source>
        <translation>Creature</translation>
    </message>
    <message>
        <source>Not supported</source>
        <translation>Not supported</translation>
    </message>
    <message>
        <source>Bmp files</source>
        <translation>Bmp files</translation>
    </message>
    <message>
        <source>Save as Png sequence</source>
        <translation>Save as Png sequence</translation>
    </message>
    <message>
        <source>Save as Bmp sequence</source>
        <translation>Save as Bmp sequence</translation>
    </message>
    <message numerus="yes">
        <source>%1 of %n frames were written.</source>
        <translation>
            <numerusform>%1 of %n frame were written.</numerusform>
            <numerusform>%1 of %n frames were written.</numerusform>
        </translation>
    </message>
    <message>
        <source>%1 already exists. Replace it?</source>
        <translation>%1 already exists. Replace it?</translation>
    </message>
    <message numerus="yes">
        <source>%1 and %n other frame files already exist. Replace them?</source>
        <translation>
            <numerusform>%1 and %n other frame file already exist. Replace them?</numerusform>
            <numerusform>%1 and %n other frame files already exist. Replace them?</numerusform>
        </translation>
    </message>
</context>
</TS>
