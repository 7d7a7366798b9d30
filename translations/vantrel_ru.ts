<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="ru_RU">
<context>
    <name>Common</name>
    <message>
        <source>Language</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The windows take the new language when the program is started again.</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>ExplorerText</name>
    <message>
        <source>About</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Version %1 beta</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Free software: GPL-3.0-or-later</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>GNU General Public License, version 3 or any later version</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Ok</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 is read-only: it can be listed and extracted, not changed</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The folder %1 cannot be written: a changed archive is written beside the old one</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1: not a file</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>the name has no object type (the text before its first dot)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>the name cannot be written in code page %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Not added:</source>
        <translation type="unfinished"></translation>
    </message>
    <message numerus="yes">
        <source>The archive holds %n entry of these names: %1.</source>
        <translation type="unfinished">
            <numerusform></numerusform>
            <numerusform></numerusform>
            <numerusform></numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>The archive holds %n entries of these names: %1.</source>
        <translation type="unfinished">
            <numerusform></numerusform>
            <numerusform></numerusform>
            <numerusform></numerusform>
        </translation>
    </message>
    <message>
        <source>Replace them? (No adds only the others.)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Add files to the archive</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>All files</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Cannot open file %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Replace %1 with</source>
        <translation type="unfinished"></translation>
    </message>
    <message numerus="yes">
        <source>%n entries</source>
        <translation type="unfinished">
            <numerusform></numerusform>
            <numerusform></numerusform>
            <numerusform></numerusform>
        </translation>
    </message>
    <message>
        <source>Remove %1 from the archive ?</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The changes are kept; nothing was written.</source>
        <translation type="unfinished"></translation>
    </message>
    <message numerus="yes">
        <source>The %n entry written verify.</source>
        <translation type="unfinished">
            <numerusform></numerusform>
            <numerusform></numerusform>
            <numerusform></numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>The %n entries written verify.</source>
        <translation type="unfinished">
            <numerusform></numerusform>
            <numerusform></numerusform>
            <numerusform></numerusform>
        </translation>
    </message>
    <message>
        <source>Save the archive as</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Heroes IV data files</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Export changes as</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The changes waiting only remove entries, which a mod cannot do; nothing exported.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 is the archive open: give the mod a name of its own; nothing was exported.</source>
        <translation type="unfinished"></translation>
    </message>
    <message numerus="yes">
        <source>%n entry added or replaced in %1 exported to %2 (the changes themselves are not saved).</source>
        <translation type="unfinished">
            <numerusform></numerusform>
            <numerusform></numerusform>
            <numerusform></numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n entries added or replaced in %1 exported to %2 (the changes themselves are not saved).</source>
        <translation type="unfinished">
            <numerusform></numerusform>
            <numerusform></numerusform>
            <numerusform></numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n entry removed cannot be carried by a mod: the export leaves it out (Save removes it from the archive itself).</source>
        <translation type="unfinished">
            <numerusform></numerusform>
            <numerusform></numerusform>
            <numerusform></numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n entries removed cannot be carried by a mod: the export leaves them out (Save removes them from the archive itself).</source>
        <translation type="unfinished">
            <numerusform></numerusform>
            <numerusform></numerusform>
            <numerusform></numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n added</source>
        <translation type="unfinished">
            <numerusform></numerusform>
            <numerusform></numerusform>
            <numerusform></numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n replaced</source>
        <translation type="unfinished">
            <numerusform></numerusform>
            <numerusform></numerusform>
            <numerusform></numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n removed</source>
        <translation type="unfinished">
            <numerusform></numerusform>
            <numerusform></numerusform>
            <numerusform></numerusform>
        </translation>
    </message>
    <message>
        <source>Save the changes to %1 (%2) ?</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Added from %1 (not saved yet)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Replaced by %1 (not saved yet)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Removed (not saved yet)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Двойной клик распакует ресурс
А клик на заголовке отсортирует</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&amp;File</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&amp;Open</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Open r&amp;ecent</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&amp;Read again</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&amp;Save</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Save &amp;as...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Export &amp;changes...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>E&amp;xit</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&amp;Action</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Extract &amp;current</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Extract &amp;selected</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Extract &amp;all</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Extract selected &amp;to...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Extract all t&amp;o...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>A&amp;dd files...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&amp;Replace entry...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>De&amp;lete</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&amp;Verify archive</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&amp;View</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&amp;Preview</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&amp;Language</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&amp;System</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&amp;Plugins</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&amp;Help</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&amp;About</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Find</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Extract current</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Extract selected</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Extract all</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Open in Image converter</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Open in Tables editor</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Replace entry...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Delete</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>No archive is open</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Write the changes into the archive</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&amp;Take into the archive</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Each file named replaces its entry; Save writes the archive</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Ignore</source>
        <translation type="unfinished"></translation>
    </message>
    <message numerus="yes">
        <source>%n file extracted from this archive changed on disk: %1.</source>
        <translation type="unfinished">
            <numerusform></numerusform>
            <numerusform></numerusform>
            <numerusform></numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n files extracted from this archive changed on disk: %1.</source>
        <translation type="unfinished">
            <numerusform></numerusform>
            <numerusform></numerusform>
            <numerusform></numerusform>
        </translation>
    </message>
    <message>
        <source>(none)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Фильтровать по типу ресурса</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Find by name (* and ? as wildcards)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Shows the entries whose object name holds this text, in any case; * stands for any run of characters, ? for any one</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1: added from %2 (not saved yet)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1: replaced by %2 (not saved yet)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Out of memory while listing %1: the archive has more entries than this computer can show.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Select Heroes IV data file</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Heroes IV data files|*.h4r|All files|*.*</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 of %2</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>No plug-in in the Plugins menu opens tables.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>No plug-in in the Plugins menu opens creature animations or layered bitmaps.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Extract file  %1  ?</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Select an entry to preview it</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Extra object %1 (no data)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>, %1 bytes packed, %2 unpacked</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Версия игры</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Кол-во запакованных файлов</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Game version:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Packed entries:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Stop here: the files already done stay, nothing half-written is left</source>
        <translation type="unfinished"></translation>
    </message>
</context>
</TS>
