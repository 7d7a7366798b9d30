<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="ru_RU">
<context>
    <name>Common</name>
    <message>
        <source>The window</source>
        <translation>Окно</translation>
    </message>
    <message>
        <source>%1 stopped: %2</source>
        <translation>%1 остановлено: %2</translation>
    </message>
    <message>
        <source>out of memory</source>
        <translation>не хватает памяти</translation>
    </message>
    <message>
        <source>an unexpected error</source>
        <translation>непредвиденная ошибка</translation>
    </message>
    <message>
        <source>Confirm</source>
        <translation>Подтверждение</translation>
    </message>
    <message>
        <source>&amp;Save</source>
        <translation>&amp;Сохранить</translation>
    </message>
    <message>
        <source>&amp;Discard</source>
        <translation>&amp;Не сохранять</translation>
    </message>
    <message>
        <source>&amp;Cancel</source>
        <translation>&amp;Отмена</translation>
    </message>
    <message>
        <source>&amp;Overwrite</source>
        <translation>&amp;Заменить</translation>
    </message>
    <message>
        <source>&amp;Keep mine</source>
        <translation>&amp;Оставить мой</translation>
    </message>
    <message>
        <source>Error</source>
        <translation>Ошибка</translation>
    </message>
    <message>
        <source>All files sucesfully extracted.</source>
        <translation>Все файлы успешно распакованы.</translation>
    </message>
    <message>
        <source>All files sucesfully packed.</source>
        <translation>Все файлы успешно запакованы.</translation>
    </message>
    <message>
        <source>Language</source>
        <translation>Язык</translation>
    </message>
    <message>
        <source>The windows take the new language when the program is started again.</source>
        <translation>Окна перейдут на новый язык при следующем запуске программы.</translation>
    </message>
    <message>
        <source>%1 and %2 more</source>
        <translation>%1 и ещё %2</translation>
    </message>
    <message>
        <source>Keep &amp;both</source>
        <translation>Оставить &amp;оба</translation>
    </message>
    <message>
        <source>&amp;Apply to all</source>
        <translation>&amp;Применить ко всем</translation>
    </message>
</context>
<context>
    <name>Explorer</name>
    <message>
        <source>Cannot create the workspace folder %1: %2</source>
        <translation>Не удаётся создать рабочую папку %1: %2</translation>
    </message>
    <message>
        <source>Some plug-in files were skipped:</source>
        <translation>Некоторые файлы плагинов пропущены:</translation>
    </message>
    <message>
        <source>About</source>
        <translation>О программе</translation>
    </message>
    <message>
        <source>Version %1 beta</source>
        <translation>Версия %1 бета</translation>
    </message>
    <message>
        <source>Free software: GPL-3.0-or-later</source>
        <translation>Свободная программа: GPL-3.0-or-later</translation>
    </message>
    <message>
        <source>GNU General Public License, version 3 or any later version</source>
        <translation>Стандартная общественная лицензия GNU, версия 3 или любая более поздняя</translation>
    </message>
    <message>
        <source>Ok</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>%1 is read-only: it can be listed and extracted, not changed</source>
        <translation>%1 только для чтения: его можно просматривать и распаковывать, но не изменять</translation>
    </message>
    <message>
        <source>The folder %1 cannot be written: a changed archive is written beside the old one</source>
        <translation>В папку %1 нельзя записывать: изменённый архив пишется рядом со старым</translation>
    </message>
    <message>
        <source>%1: not a file</source>
        <translation>%1: не файл</translation>
    </message>
    <message>
        <source>the name has no object type (the text before its first dot)</source>
        <translation>в имени нет типа объекта (текста до первой точки)</translation>
    </message>
    <message>
        <source>the name cannot be written in code page %1</source>
        <translation>имя не записать в кодовой странице %1</translation>
    </message>
    <message>
        <source>Not added:</source>
        <translation>Не добавлены:</translation>
    </message>
    <message numerus="yes">
        <source>The archive holds %n entry of these names: %1.</source>
        <translation>
            <numerusform>В архиве уже есть %n ресурс с таким именем: %1.</numerusform>
            <numerusform>В архиве уже есть %n ресурса с такими именами: %1.</numerusform>
            <numerusform>В архиве уже есть %n ресурсов с такими именами: %1.</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>The archive holds %n entries of these names: %1.</source>
        <translation>
            <numerusform>В архиве уже есть %n ресурс с такими именами: %1.</numerusform>
            <numerusform>В архиве уже есть %n ресурса с такими именами: %1.</numerusform>
            <numerusform>В архиве уже есть %n ресурсов с такими именами: %1.</numerusform>
        </translation>
    </message>
    <message>
        <source>Replace them? (No adds only the others.)</source>
        <translation>Заменить их? («Нет» добавит только остальные.)</translation>
    </message>
    <message>
        <source>Add files to the archive</source>
        <translation>Добавить файлы в архив</translation>
    </message>
    <message>
        <source>All files</source>
        <translation>Все файлы</translation>
    </message>
    <message>
        <source>Cannot open file %1</source>
        <translation>Не удаётся открыть файл %1</translation>
    </message>
    <message>
        <source>Replace %1 with</source>
        <translation>Чем заменить %1</translation>
    </message>
    <message numerus="yes">
        <source>%n entries</source>
        <translation>
            <numerusform>%n ресурс</numerusform>
            <numerusform>%n ресурса</numerusform>
            <numerusform>%n ресурсов</numerusform>
        </translation>
    </message>
    <message>
        <source>Remove %1 from the archive ?</source>
        <translation>Удалить %1 из архива?</translation>
    </message>
    <message>
        <source>The changes are kept; nothing was written.</source>
        <translation>Изменения ждут сохранения; ничего не записано.</translation>
    </message>
    <message numerus="yes">
        <source>The %n entry written verify.</source>
        <translation>
            <numerusform>Записанный %n ресурс прошёл проверку.</numerusform>
            <numerusform>Записанные %n ресурса прошли проверку.</numerusform>
            <numerusform>Записанные %n ресурсов прошли проверку.</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>The %n entries written verify.</source>
        <translation>
            <numerusform>Записанный %n ресурс прошёл проверку.</numerusform>
            <numerusform>Записанные %n ресурса прошли проверку.</numerusform>
            <numerusform>Записанные %n ресурсов прошли проверку.</numerusform>
        </translation>
    </message>
    <message>
        <source>Save the archive as</source>
        <translation>Сохранить архив как</translation>
    </message>
    <message>
        <source>Heroes IV data files</source>
        <translation>Архивы Heroes IV</translation>
    </message>
    <message>
        <source>Export changes as</source>
        <translation>Экспортировать изменения как</translation>
    </message>
    <message>
        <source>The changes waiting only remove entries, which a mod cannot do; nothing exported.</source>
        <translation>Ожидающие изменения только удаляют ресурсы, а мод этого не умеет; ничего не экспортировано.</translation>
    </message>
    <message>
        <source>%1 is the archive open: give the mod a name of its own; nothing was exported.</source>
        <translation>%1 — это открытый архив: дайте моду своё имя; ничего не экспортировано.</translation>
    </message>
    <message numerus="yes">
        <source>%n entry added or replaced in %1 exported to %2 (the changes themselves are not saved).</source>
        <translation>
            <numerusform>%n ресурс, добавленный или заменённый в %1, экспортирован в %2 (сами изменения не сохранены).</numerusform>
            <numerusform>%n ресурса, добавленные или заменённые в %1, экспортированы в %2 (сами изменения не сохранены).</numerusform>
            <numerusform>%n ресурсов, добавленных или заменённых в %1, экспортированы в %2 (сами изменения не сохранены).</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n entries added or replaced in %1 exported to %2 (the changes themselves are not saved).</source>
        <translation>
            <numerusform>%n ресурс, добавленный или заменённый в %1, экспортирован в %2 (сами изменения не сохранены).</numerusform>
            <numerusform>%n ресурса, добавленные или заменённые в %1, экспортированы в %2 (сами изменения не сохранены).</numerusform>
            <numerusform>%n ресурсов, добавленных или заменённых в %1, экспортированы в %2 (сами изменения не сохранены).</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n entry removed cannot be carried by a mod: the export leaves it out (Save removes it from the archive itself).</source>
        <translation>
            <numerusform>%n удалённый ресурс мод перенести не может: экспорт его пропускает (из самого архива его удалит «Сохранить»).</numerusform>
            <numerusform>%n удалённых ресурса мод перенести не может: экспорт их пропускает (из самого архива их удалит «Сохранить»).</numerusform>
            <numerusform>%n удалённых ресурсов мод перенести не может: экспорт их пропускает (из самого архива их удалит «Сохранить»).</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n entries removed cannot be carried by a mod: the export leaves them out (Save removes them from the archive itself).</source>
        <translation>
            <numerusform>%n удалённый ресурс мод перенести не может: экспорт его пропускает (из самого архива его удалит «Сохранить»).</numerusform>
            <numerusform>%n удалённых ресурса мод перенести не может: экспорт их пропускает (из самого архива их удалит «Сохранить»).</numerusform>
            <numerusform>%n удалённых ресурсов мод перенести не может: экспорт их пропускает (из самого архива их удалит «Сохранить»).</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n added</source>
        <translation>
            <numerusform>%n добавлен</numerusform>
            <numerusform>%n добавлено</numerusform>
            <numerusform>%n добавлено</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n replaced</source>
        <translation>
            <numerusform>%n заменён</numerusform>
            <numerusform>%n заменено</numerusform>
            <numerusform>%n заменено</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n removed</source>
        <translation>
            <numerusform>%n удалён</numerusform>
            <numerusform>%n удалено</numerusform>
            <numerusform>%n удалено</numerusform>
        </translation>
    </message>
    <message>
        <source>Save the changes to %1 (%2) ?</source>
        <translation>Сохранить изменения в %1 (%2)?</translation>
    </message>
    <message>
        <source>Added from %1 (not saved yet)</source>
        <translation>Добавлен из %1 (ещё не сохранён)</translation>
    </message>
    <message>
        <source>Replaced by %1 (not saved yet)</source>
        <translation>Заменён на %1 (ещё не сохранён)</translation>
    </message>
    <message>
        <source>Removed (not saved yet)</source>
        <translation>Удалён (ещё не сохранён)</translation>
    </message>
    <message>
        <source>Offset</source>
        <translation>Смещение</translation>
    </message>
    <message>
        <source>Size after compress</source>
        <translation>Размер в архиве</translation>
    </message>
    <message>
        <source>Size before compress</source>
        <translation>Исходный размер</translation>
    </message>
    <message>
        <source>Object type</source>
        <translation>Тип объекта</translation>
    </message>
    <message>
        <source>Object name</source>
        <translation>Имя объекта</translation>
    </message>
    <message>
        <source>Comments  (Developers path)</source>
        <translation>Комментарий (путь разработчика)</translation>
    </message>
    <message>
        <source>All items</source>
        <translation>Все ресурсы</translation>
    </message>
    <message>
        <source>Tables</source>
        <translation>Таблицы</translation>
    </message>
    <message>
        <source>Strings</source>
        <translation>Строки</translation>
    </message>
    <message>
        <source>Sound</source>
        <translation>Звуки</translation>
    </message>
    <message>
        <source>Movies (bik)</source>
        <translation>Видео (bik)</translation>
    </message>
    <message>
        <source>Maps</source>
        <translation>Карты</translation>
    </message>
    <message>
        <source>Fonts</source>
        <translation>Шрифты</translation>
    </message>
    <message>
        <source>Animation</source>
        <translation>Анимация</translation>
    </message>
    <message>
        <source>Creatures</source>
        <translation>Существа</translation>
    </message>
    <message>
        <source>Creature sequence</source>
        <translation>Анимации существ</translation>
    </message>
    <message>
        <source>Creature combat</source>
        <translation>Существа в бою</translation>
    </message>
    <message>
        <source>Object</source>
        <translation>Объекты</translation>
    </message>
    <message>
        <source>Object combat</source>
        <translation>Объекты в бою</translation>
    </message>
    <message>
        <source>Combat table</source>
        <translation>Боевые таблицы</translation>
    </message>
    <message>
        <source>Castles</source>
        <translation>Замки</translation>
    </message>
    <message>
        <source>Terrain</source>
        <translation>Ландшафт</translation>
    </message>
    <message>
        <source>Battlefields</source>
        <translation>Поля боя</translation>
    </message>
    <message>
        <source>Transition</source>
        <translation>Переходы</translation>
    </message>
    <message>
        <source>Layers</source>
        <translation>Слои</translation>
    </message>
    <message>
        <source>Bitmaps</source>
        <translation>Картинки</translation>
    </message>
    <message>
        <source>Двойной клик распакует ресурс
А клик на заголовке отсортирует</source>
        <translation>Двойной клик распакует ресурс
А клик на заголовке отсортирует</translation>
    </message>
    <message>
        <source>&amp;File</source>
        <translation>&amp;Файл</translation>
    </message>
    <message>
        <source>&amp;Open</source>
        <translation>&amp;Открыть</translation>
    </message>
    <message>
        <source>Open r&amp;ecent</source>
        <translation>Н&amp;едавние</translation>
    </message>
    <message>
        <source>&amp;Read again</source>
        <translation>&amp;Перечитать</translation>
    </message>
    <message>
        <source>&amp;Save</source>
        <translation>&amp;Сохранить</translation>
    </message>
    <message>
        <source>Save &amp;as...</source>
        <translation>Сохранить &amp;как...</translation>
    </message>
    <message>
        <source>Export &amp;changes...</source>
        <translation>Экспортировать &amp;изменения...</translation>
    </message>
    <message>
        <source>E&amp;xit</source>
        <translation>В&amp;ыход</translation>
    </message>
    <message>
        <source>&amp;Action</source>
        <translation>&amp;Действия</translation>
    </message>
    <message>
        <source>Extract &amp;current</source>
        <translation>Распаковать &amp;текущий</translation>
    </message>
    <message>
        <source>Extract &amp;selected</source>
        <translation>Распаковать &amp;выбранные</translation>
    </message>
    <message>
        <source>Extract &amp;all</source>
        <translation>Распаковать в&amp;се</translation>
    </message>
    <message>
        <source>Extract selected &amp;to...</source>
        <translation>Распаковать выбранные &amp;в...</translation>
    </message>
    <message>
        <source>Extract all t&amp;o...</source>
        <translation>Распаковать все в п&amp;апку...</translation>
    </message>
    <message>
        <source>A&amp;dd files...</source>
        <translation>&amp;Добавить файлы...</translation>
    </message>
    <message>
        <source>&amp;Replace entry...</source>
        <translation>&amp;Заменить ресурс...</translation>
    </message>
    <message>
        <source>De&amp;lete</source>
        <translation>&amp;Удалить</translation>
    </message>
    <message>
        <source>&amp;Verify archive</source>
        <translation>П&amp;роверить архив</translation>
    </message>
    <message>
        <source>&amp;View</source>
        <translation>&amp;Вид</translation>
    </message>
    <message>
        <source>&amp;Preview</source>
        <translation>&amp;Предпросмотр</translation>
    </message>
    <message>
        <source>&amp;Language</source>
        <translation>&amp;Язык</translation>
    </message>
    <message>
        <source>&amp;System</source>
        <translation>&amp;Системный</translation>
    </message>
    <message>
        <source>&amp;Plugins</source>
        <translation>П&amp;лагины</translation>
    </message>
    <message>
        <source>&amp;Help</source>
        <translation>&amp;Справка</translation>
    </message>
    <message>
        <source>&amp;About</source>
        <translation>&amp;О программе</translation>
    </message>
    <message>
        <source>Find</source>
        <translation>Найти</translation>
    </message>
    <message>
        <source>Extract current</source>
        <translation>Распаковать текущий</translation>
    </message>
    <message>
        <source>Extract selected</source>
        <translation>Распаковать выбранные</translation>
    </message>
    <message>
        <source>Extract all</source>
        <translation>Распаковать все</translation>
    </message>
    <message>
        <source>Open in Image converter</source>
        <translation>Открыть в конвертере изображений</translation>
    </message>
    <message>
        <source>Open in Tables editor</source>
        <translation>Открыть в редакторе таблиц</translation>
    </message>
    <message>
        <source>Replace entry...</source>
        <translation>Заменить ресурс...</translation>
    </message>
    <message>
        <source>Delete</source>
        <translation>Удалить</translation>
    </message>
    <message>
        <source>No archive is open</source>
        <translation>Архив не открыт</translation>
    </message>
    <message>
        <source>Write the changes into the archive</source>
        <translation>Записать изменения в архив</translation>
    </message>
    <message>
        <source>&amp;Take into the archive</source>
        <translation>&amp;Внести в архив</translation>
    </message>
    <message>
        <source>Each file named replaces its entry; Save writes the archive</source>
        <translation>Каждый названный файл заменит свой ресурс; «Сохранить» запишет архив</translation>
    </message>
    <message>
        <source>Ignore</source>
        <translation>Пропустить</translation>
    </message>
    <message numerus="yes">
        <source>%n file extracted from this archive changed on disk: %1.</source>
        <translation>
            <numerusform>%n файл, распакованный из этого архива, изменён на диске: %1.</numerusform>
            <numerusform>%n файла, распакованных из этого архива, изменены на диске: %1.</numerusform>
            <numerusform>%n файлов, распакованных из этого архива, изменены на диске: %1.</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n files extracted from this archive changed on disk: %1.</source>
        <translation>
            <numerusform>%n файл, распакованный из этого архива, изменён на диске: %1.</numerusform>
            <numerusform>%n файла, распакованных из этого архива, изменены на диске: %1.</numerusform>
            <numerusform>%n файлов, распакованных из этого архива, изменены на диске: %1.</numerusform>
        </translation>
    </message>
    <message>
        <source>(none)</source>
        <translation>(нет)</translation>
    </message>
    <message>
        <source>Фильтровать по типу ресурса</source>
        <translation>Фильтровать по типу ресурса</translation>
    </message>
    <message>
        <source>Find by name (* and ? as wildcards)</source>
        <translation>Поиск по имени (* и ? — шаблоны)</translation>
    </message>
    <message>
        <source>Shows the entries whose object name holds this text, in any case; * stands for any run of characters, ? for any one</source>
        <translation>Показывает ресурсы, в имени объекта которых есть этот текст, без учёта регистра; * — любая последовательность символов, ? — любой один символ</translation>
    </message>
    <message>
        <source>%1: added from %2 (not saved yet)</source>
        <translation>%1: добавлен из %2 (ещё не сохранён)</translation>
    </message>
    <message>
        <source>%1: replaced by %2 (not saved yet)</source>
        <translation>%1: заменён на %2 (ещё не сохранён)</translation>
    </message>
    <message>
        <source>Out of memory while listing %1: the archive has more entries than this computer can show.</source>
        <translation>Не хватило памяти при чтении %1: в архиве больше ресурсов, чем этот компьютер может показать.</translation>
    </message>
    <message>
        <source>Select Heroes IV data file</source>
        <translation>Выберите архив Heroes IV</translation>
    </message>
    <message>
        <source>%1 of %2</source>
        <translation>%1 из %2</translation>
    </message>
    <message>
        <source>Out of memory while extracting from %1; the files extracted before are complete.</source>
        <translation>Не хватило памяти при распаковке из %1; уже распакованные файлы целы.</translation>
    </message>
    <message numerus="yes">
        <source>Extracted %n entry to %1.</source>
        <translation>
            <numerusform>Распакован %n ресурс в %1.</numerusform>
            <numerusform>Распаковано %n ресурса в %1.</numerusform>
            <numerusform>Распаковано %n ресурсов в %1.</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>Extracted %n entries to %1.</source>
        <translation>
            <numerusform>Распакован %n ресурс в %1.</numerusform>
            <numerusform>Распаковано %n ресурса в %1.</numerusform>
            <numerusform>Распаковано %n ресурсов в %1.</numerusform>
        </translation>
    </message>
    <message>
        <source>Cannot create a folder for the dragged files in %1: %2</source>
        <translation>Не удаётся создать папку для перетаскиваемых файлов в %1: %2</translation>
    </message>
    <message numerus="yes">
        <source>Extract %n selected files ?</source>
        <translation>
            <numerusform>Распаковать %n выбранный файл?</numerusform>
            <numerusform>Распаковать %n выбранных файла?</numerusform>
            <numerusform>Распаковать %n выбранных файлов?</numerusform>
        </translation>
    </message>
    <message>
        <source>Out of memory while verifying %1</source>
        <translation>Не хватило памяти при проверке %1</translation>
    </message>
    <message>
        <source>Extract file  %1  ?</source>
        <translation>Распаковать файл %1?</translation>
    </message>
    <message>
        <source>Kept your changed %1</source>
        <translation>Оставлен ваш изменённый %1</translation>
    </message>
    <message>
        <source>Extracted to %1</source>
        <translation>Распаковано в %1</translation>
    </message>
    <message>
        <source>Out of memory while extracting from %1</source>
        <translation>Не хватило памяти при распаковке из %1</translation>
    </message>
    <message>
        <source>Extract all files ?</source>
        <translation>Распаковать все файлы?</translation>
    </message>
    <message numerus="yes">
        <source>%n entry into %1.</source>
        <translation>
            <numerusform>%n ресурс в %1.</numerusform>
            <numerusform>%n ресурса в %1.</numerusform>
            <numerusform>%n ресурсов в %1.</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n entries into %1.</source>
        <translation>
            <numerusform>%n ресурс в %1.</numerusform>
            <numerusform>%n ресурса в %1.</numerusform>
            <numerusform>%n ресурсов в %1.</numerusform>
        </translation>
    </message>
    <message>
        <source>Extract to</source>
        <translation>Распаковать в</translation>
    </message>
    <message>
        <source>Original archive (the one the changes are made against)</source>
        <translation>Исходный архив (относительно которого сделаны изменения)</translation>
    </message>
    <message>
        <source>No entry is added or changed against %1; nothing exported.</source>
        <translation>По сравнению с %1 ни один ресурс не добавлен и не изменён; ничего не экспортировано.</translation>
    </message>
    <message numerus="yes">
        <source>%n entry added or changed against %1 exported to %2.</source>
        <translation>
            <numerusform>%n ресурс, добавленный или изменённый по сравнению с %1, экспортирован в %2.</numerusform>
            <numerusform>%n ресурса, добавленные или изменённые по сравнению с %1, экспортированы в %2.</numerusform>
            <numerusform>%n ресурсов, добавленных или изменённых по сравнению с %1, экспортированы в %2.</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n entries added or changed against %1 exported to %2.</source>
        <translation>
            <numerusform>%n ресурс, добавленный или изменённый по сравнению с %1, экспортирован в %2.</numerusform>
            <numerusform>%n ресурса, добавленные или изменённые по сравнению с %1, экспортированы в %2.</numerusform>
            <numerusform>%n ресурсов, добавленных или изменённых по сравнению с %1, экспортированы в %2.</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n of them is damaged, as in %1:</source>
        <translation>
            <numerusform>%n из них повреждён, как и в %1:</numerusform>
            <numerusform>%n из них повреждены, как и в %1:</numerusform>
            <numerusform>%n из них повреждены, как и в %1:</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n of them are damaged, as in %1:</source>
        <translation>
            <numerusform>%n из них повреждён, как и в %1:</numerusform>
            <numerusform>%n из них повреждены, как и в %1:</numerusform>
            <numerusform>%n из них повреждены, как и в %1:</numerusform>
        </translation>
    </message>
    <message>
        <source>%1 in %2 differs from the archive&apos;s entry: it was changed since it was extracted.</source>
        <translation>%1 в %2 отличается от ресурса в архиве: его изменили после распаковки.</translation>
    </message>
    <message numerus="yes">
        <source>%n files in %1 differ from the archive&apos;s entries: they were changed since they were extracted:</source>
        <translation>
            <numerusform>%n файл в %1 отличается от ресурсов архива: его изменили после распаковки:</numerusform>
            <numerusform>%n файла в %1 отличаются от ресурсов архива: их изменили после распаковки:</numerusform>
            <numerusform>%n файлов в %1 отличаются от ресурсов архива: их изменили после распаковки:</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>Kept %n file you changed, as they are:</source>
        <translation>
            <numerusform>Оставлен как есть %n изменённый вами файл:</numerusform>
            <numerusform>Оставлены как есть %n изменённых вами файла:</numerusform>
            <numerusform>Оставлены как есть %n изменённых вами файлов:</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>Kept %n files you changed, as they are:</source>
        <translation>
            <numerusform>Оставлен как есть %n изменённый вами файл:</numerusform>
            <numerusform>Оставлены как есть %n изменённых вами файла:</numerusform>
            <numerusform>Оставлены как есть %n изменённых вами файлов:</numerusform>
        </translation>
    </message>
    <message>
        <source>Mod maker</source>
        <translation>Сборщик модов</translation>
    </message>
    <message>
        <source>Gzip utility</source>
        <translation>Утилита gzip</translation>
    </message>
    <message>
        <source>Tables editor</source>
        <translation>Редактор таблиц</translation>
    </message>
    <message>
        <source>Image converter</source>
        <translation>Конвертер изображений</translation>
    </message>
    <message>
        <source>No plug-in in the Plugins menu opens tables.</source>
        <translation>Ни один плагин в меню «Плагины» не открывает таблицы.</translation>
    </message>
    <message>
        <source>No plug-in in the Plugins menu opens creature animations or layered bitmaps.</source>
        <translation>Ни один плагин в меню «Плагины» не открывает анимации существ и многослойные изображения.</translation>
    </message>
    <message>
        <source>Transparent</source>
        <translation>Прозрачность</translation>
    </message>
    <message>
        <source>Antialiasing</source>
        <translation>Сглаживание</translation>
    </message>
    <message>
        <source>Animated</source>
        <translation>Анимировать</translation>
    </message>
    <message numerus="yes">
        <source>%1: %n rows</source>
        <translation>
            <numerusform>%1: %n строка</numerusform>
            <numerusform>%1: %n строки</numerusform>
            <numerusform>%1: %n строк</numerusform>
        </translation>
    </message>
    <message>
        <source>%1: the first %2 of %3 rows (reading the rest)</source>
        <translation>%1: первые %2 из %3 строк (остальные читаются)</translation>
    </message>
    <message>
        <source>Play</source>
        <translation>Воспроизвести</translation>
    </message>
    <message>
        <source>Stop</source>
        <translation>Стоп</translation>
    </message>
    <message>
        <source>The sound cannot be read: %1</source>
        <translation>Звук не читается: %1</translation>
    </message>
    <message>
        <source>%1: MP3, %2 bytes</source>
        <translation>%1: MP3, %2 байт</translation>
    </message>
    <message>
        <source>No audio device here: the sound cannot be played.</source>
        <translation>Нет звукового устройства: звук не воспроизвести.</translation>
    </message>
    <message>
        <source>This build has no sound player.</source>
        <translation>В этой сборке нет проигрывателя звука.</translation>
    </message>
    <message>
        <source>%1, %2 bytes packed, %3 unpacked; the first bytes:</source>
        <translation>%1, %2 байт в архиве, %3 после распаковки; первые байты:</translation>
    </message>
    <message>
        <source>Select an entry to preview it</source>
        <translation>Выберите ресурс для предпросмотра</translation>
    </message>
    <message>
        <source>Extra object %1 (no data)</source>
        <translation>Дополнительный объект %1 (без данных)</translation>
    </message>
    <message>
        <source>, %1 bytes packed, %2 unpacked</source>
        <translation>, %1 байт в архиве, %2 после распаковки</translation>
    </message>
    <message>
        <source>Версия игры</source>
        <translation>Версия игры</translation>
    </message>
    <message>
        <source>Кол-во запакованных файлов</source>
        <translation>Кол-во запакованных файлов</translation>
    </message>
    <message>
        <source>Game version:</source>
        <translation>Версия игры:</translation>
    </message>
    <message>
        <source>Packed entries:</source>
        <translation>Ресурсов в архиве:</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Отмена</translation>
    </message>
    <message>
        <source>Stop here: the files already done stay, nothing half-written is left</source>
        <translation>Остановить: готовые файлы останутся, недописанных не будет</translation>
    </message>
    <message>
        <source>Unknown</source>
        <translation>Неизвестна</translation>
    </message>
    <message>
        <source>Open &amp;with...</source>
        <translation>Открыть &amp;в программе...</translation>
    </message>
    <message>
        <source>The entry&apos;s extracted file in the program this desktop opens it with</source>
        <translation>Распакованный файл ресурса в программе, которой система открывает такие файлы</translation>
    </message>
    <message>
        <source>P&amp;roperties</source>
        <translation>С&amp;войства</translation>
    </message>
    <message>
        <source>&amp;Columns</source>
        <translation>&amp;Столбцы</translation>
    </message>
    <message>
        <source>Open with...</source>
        <translation>Открыть в программе...</translation>
    </message>
    <message>
        <source>Properties</source>
        <translation>Свойства</translation>
    </message>
    <message>
        <source>%1 bytes</source>
        <translation>%1 байт</translation>
    </message>
    <message>
        <source>%1 KB</source>
        <translation>%1 КБ</translation>
    </message>
    <message>
        <source>%1 MB</source>
        <translation>%1 МБ</translation>
    </message>
    <message>
        <source>No program on this desktop opens %1.</source>
        <translation>В системе нет программы, которая открывает %1.</translation>
    </message>
    <message>
        <source>Object type: %1</source>
        <translation>Тип ресурса: %1</translation>
    </message>
    <message>
        <source>An extra object: a record without data.</source>
        <translation>Дополнительный объект: запись без данных.</translation>
    </message>
    <message>
        <source>Developer path: %1</source>
        <translation>Путь разработчика: %1</translation>
    </message>
    <message>
        <source>Offset: %1</source>
        <translation>Смещение: %1</translation>
    </message>
    <message>
        <source>Packed: %1 bytes; unpacked: %2 bytes (%3 % of it)</source>
        <translation>Запаковано: %1 байт; распаковано: %2 байт (%3 % от него)</translation>
    </message>
    <message>
        <source>Stored as it is (no gzip member).</source>
        <translation>Хранится как есть (без gzip).</translation>
    </message>
    <message>
        <source>Gzip member: method %1%2, flags %3, extra flags %4, system %5</source>
        <translation>Gzip: метод %1%2, флаги %3, доп. флаги %4, система %5</translation>
    </message>
    <message>
        <source> (deflate)</source>
        <translation> (deflate)</translation>
    </message>
    <message>
        <source>Name in the member: %1</source>
        <translation>Имя внутри gzip: %1</translation>
    </message>
    <message>
        <source>Modified: %1</source>
        <translation>Изменён: %1</translation>
    </message>
    <message>
        <source>CRC-32: %1; length: %2</source>
        <translation>CRC-32: %1; длина: %2</translation>
    </message>
    <message>
        <source>No gzip member header at its offset.</source>
        <translation>По его смещению нет заголовка gzip.</translation>
    </message>
    <message>
        <source>Verify: the entry holds together.</source>
        <translation>Проверка: ресурс цел.</translation>
    </message>
    <message>
        <source>Verify: %1</source>
        <translation>Проверка: %1</translation>
    </message>
    <message numerus="yes">
        <source>%n selected, %1 unpacked</source>
        <translation>
            <numerusform>Выбран %n, %1 в распакованном виде</numerusform>
            <numerusform>Выбрано %n, %1 в распакованном виде</numerusform>
            <numerusform>Выбрано %n, %1 в распакованном виде</numerusform>
        </translation>
    </message>
    <message>
        <source>Kept your changed %1; the archive&apos;s entry is beside it as %2</source>
        <translation>Ваш изменённый %1 оставлен; ресурс из архива записан рядом как %2</translation>
    </message>
    <message>
        <source>Overwrite it with the archive&apos;s entry, keep yours, or keep both (the archive&apos;s entry beside yours as %1)?</source>
        <translation>Заменить его ресурсом из архива, оставить ваш или оставить оба (ресурс из архива рядом с вашим как %1)?</translation>
    </message>
    <message>
        <source>File %1 of %2: %3.</source>
        <translation>Файл %1 из %2: %3.</translation>
    </message>
    <message numerus="yes">
        <source>Wrote %n entry beside the file you changed:</source>
        <translation>
            <numerusform>Ресурс записан рядом с изменённым вами файлом:</numerusform>
            <numerusform>%n ресурса записаны рядом с изменёнными вами файлами:</numerusform>
            <numerusform>%n ресурсов записаны рядом с изменёнными вами файлами:</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>Wrote %n entries beside the files you changed:</source>
        <translation>
            <numerusform>%n ресурс записан рядом с изменёнными вами файлами:</numerusform>
            <numerusform>%n ресурса записаны рядом с изменёнными вами файлами:</numerusform>
            <numerusform>%n ресурсов записаны рядом с изменёнными вами файлами:</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%1: %n frame</source>
        <translation>
            <numerusform>%1: %n кадр</numerusform>
            <numerusform>%1: %n кадра</numerusform>
            <numerusform>%1: %n кадров</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%1: %n frames</source>
        <translation>
            <numerusform>%1: %n кадр</numerusform>
            <numerusform>%1: %n кадра</numerusform>
            <numerusform>%1: %n кадров</numerusform>
        </translation>
    </message>
    <message>
        <source>%1: %2 x %3</source>
        <translation>%1: %2 x %3</translation>
    </message>
    <message>
        <source>Show &amp;bytes</source>
        <translation>Показать &amp;байты</translation>
    </message>
    <message>
        <source>The entry&apos;s first bytes as hex</source>
        <translation>Первые байты ресурса в шестнадцатеричном виде</translation>
    </message>
    <message>
        <source>%1: %2 bytes of text</source>
        <translation>%1: %2 байт текста</translation>
    </message>
    <message>
        <source>Extra objects</source>
        <translation>Доп. объекты</translation>
    </message>
</context>
<context>
    <name>Gzip</name>
    <message>
        <source>Failed</source>
        <translation>Ошибка</translation>
    </message>
    <message>
        <source>Gzip utulity</source>
        <translation>Утилита gzip</translation>
    </message>
    <message>
        <source>File name:</source>
        <translation>Файл:</translation>
    </message>
    <message>
        <source>Имя файла</source>
        <translation>Имя файла</translation>
    </message>
    <message>
        <source>Выбрать файл</source>
        <translation>Выбрать файл</translation>
    </message>
    <message>
        <source>Action:</source>
        <translation>Действие:</translation>
    </message>
    <message>
        <source>Gzip</source>
        <translation>Запаковать</translation>
    </message>
    <message>
        <source>Заархивировать файл</source>
        <translation>Запаковать файл</translation>
    </message>
    <message>
        <source>Ungzip</source>
        <translation>Распаковать</translation>
    </message>
    <message>
        <source>Разархивировать файл</source>
        <translation>Распаковать файл</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>Закрыть</translation>
    </message>
    <message>
        <source>Закрыть</source>
        <translation>Закрыть</translation>
    </message>
    <message>
        <source>Progress:</source>
        <translation>Прогресс:</translation>
    </message>
    <message>
        <source>All files</source>
        <translation>Все файлы</translation>
    </message>
    <message>
        <source>Select file</source>
        <translation>Выберите файл</translation>
    </message>
    <message>
        <source>Started</source>
        <translation>Начато</translation>
    </message>
    <message>
        <source>Finished</source>
        <translation>Готово</translation>
    </message>
</context>
<context>
    <name>Packer</name>
    <message>
        <source>Object type</source>
        <translation>Тип объекта</translation>
    </message>
    <message>
        <source>Object name</source>
        <translation>Имя объекта</translation>
    </message>
    <message>
        <source>Size</source>
        <translation>Размер</translation>
    </message>
    <message>
        <source>Path</source>
        <translation>Путь</translation>
    </message>
    <message>
        <source>Mod maker</source>
        <translation>Сборщик модов</translation>
    </message>
    <message>
        <source>&amp;File</source>
        <translation>&amp;Файл</translation>
    </message>
    <message>
        <source>&amp;Open preset</source>
        <translation>&amp;Открыть пресет</translation>
    </message>
    <message>
        <source>&amp;Save preset</source>
        <translation>&amp;Сохранить пресет</translation>
    </message>
    <message>
        <source>E&amp;xit</source>
        <translation>В&amp;ыход</translation>
    </message>
    <message>
        <source>&amp;Update archive...</source>
        <translation>&amp;Обновить архив...</translation>
    </message>
    <message>
        <source>&amp;Make</source>
        <translation>&amp;Собрать</translation>
    </message>
    <message>
        <source>Remove all</source>
        <translation>Убрать все</translation>
    </message>
    <message>
        <source>Add all</source>
        <translation>Добавить все</translation>
    </message>
    <message>
        <source>Add selected</source>
        <translation>Добавить выбранные</translation>
    </message>
    <message>
        <source>Entries:</source>
        <translation>Ресурсов:</translation>
    </message>
    <message>
        <source>Co&amp;mpression:</source>
        <translation>С&amp;жатие:</translation>
    </message>
    <message>
        <source>Standard (same bytes as the original tools)</source>
        <translation>Обычное (как у игры)</translation>
    </message>
    <message>
        <source>Smallest (for releasing a mod)</source>
        <translation>Сильное (для выпуска)</translation>
    </message>
    <message>
        <source>Fast (for trying a mod)</source>
        <translation>Быстрое (для проверки)</translation>
    </message>
    <message>
        <source>Standard: zlib level 6, as the game&apos;s own tools pack. Smallest: libdeflate level 12, smaller than zlib&apos;s best and slower. Fast: libdeflate level 4, many times quicker and a little larger; the game reads all three</source>
        <translation>Обычное: zlib, уровень 6, как пакуют родные инструменты игры. Сильное: libdeflate, уровень 12, меньше лучшего у zlib, но медленнее. Быстрое: libdeflate, уровень 4, во много раз быстрее и чуть больше; игра читает все три</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Отмена</translation>
    </message>
    <message numerus="yes">
        <source>Remove all %n entries from the list ?</source>
        <translation>
            <numerusform>Убрать %n ресурс из списка?</numerusform>
            <numerusform>Убрать все %n ресурса из списка?</numerusform>
            <numerusform>Убрать все %n ресурсов из списка?</numerusform>
        </translation>
    </message>
    <message>
        <source>Presets files</source>
        <translation>Файлы пресетов</translation>
    </message>
    <message numerus="yes">
        <source>The list of %n entries is not saved in a preset or an archive. Close anyway ?</source>
        <translation>
            <numerusform>Список из %n ресурса не сохранён ни в пресет, ни в архив. Всё равно закрыть?</numerusform>
            <numerusform>Список из %n ресурсов не сохранён ни в пресет, ни в архив. Всё равно закрыть?</numerusform>
            <numerusform>Список из %n ресурсов не сохранён ни в пресет, ни в архив. Всё равно закрыть?</numerusform>
        </translation>
    </message>
    <message>
        <source>the row is empty</source>
        <translation>строка пуста</translation>
    </message>
    <message>
        <source>Row 1 has no object type: %1. Nothing was packed.</source>
        <translation>В строке 1 нет типа объекта: %1. Ничего не запаковано.</translation>
    </message>
    <message>
        <source>Heroes IV data files</source>
        <translation>Архивы Heroes IV</translation>
    </message>
    <message numerus="yes">
        <source>Packed %n entry into %1.</source>
        <translation>
            <numerusform>Запакован %n ресурс в %1.</numerusform>
            <numerusform>Запаковано %n ресурса в %1.</numerusform>
            <numerusform>Запаковано %n ресурсов в %1.</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>Packed %n entries into %1.</source>
        <translation>
            <numerusform>Запакован %n ресурс в %1.</numerusform>
            <numerusform>Запаковано %n ресурса в %1.</numerusform>
            <numerusform>Запаковано %n ресурсов в %1.</numerusform>
        </translation>
    </message>
    <message>
        <source>Archive to update</source>
        <translation>Какой архив обновить</translation>
    </message>
    <message>
        <source>Remove %1 from the list ?</source>
        <translation>Убрать %1 из списка?</translation>
    </message>
    <message>
        <source>&amp;Developer path:</source>
        <translation>&amp;Путь разработчика:</translation>
    </message>
    <message>
        <source>from the folders</source>
        <translation>по папкам</translation>
    </message>
    <message>
        <source>What every entry records as its developer path. Empty: the file&apos;s folder relative to the workspace (extracted\table\), or the object type (table\) for a folder outside it; never a path of this computer</source>
        <translation>Что каждый ресурс записывает как путь разработчика. Пусто: папка файла относительно рабочей папки или тип ресурса для папки вне её; никогда не путь этого компьютера</translation>
    </message>
</context>
<context>
    <name>Tables</name>
    <message>
        <source>Find:</source>
        <translation>Найти:</translation>
    </message>
    <message>
        <source>Find next</source>
        <translation>Найти далее</translation>
    </message>
    <message>
        <source>Close the find bar (Esc)</source>
        <translation>Закрыть панель поиска (Esc)</translation>
    </message>
    <message>
        <source>Replace with:</source>
        <translation>Заменить на:</translation>
    </message>
    <message>
        <source>Replace</source>
        <translation>Заменить</translation>
    </message>
    <message>
        <source>Replace all</source>
        <translation>Заменить все</translation>
    </message>
    <message>
        <source>&amp;Match case</source>
        <translation>С &amp;учётом регистра</translation>
    </message>
    <message>
        <source>&amp;Whole word</source>
        <translation>&amp;Слово целиком</translation>
    </message>
    <message>
        <source>Only where the text stands as a word of its own, not inside a longer one</source>
        <translation>Только там, где текст стоит отдельным словом, а не внутри более длинного</translation>
    </message>
    <message>
        <source>Not found</source>
        <translation>Не найдено</translation>
    </message>
    <message numerus="yes">
        <source>%n replaced</source>
        <translation>
            <numerusform>%n замена</numerusform>
            <numerusform>%n замены</numerusform>
            <numerusform>%n замен</numerusform>
        </translation>
    </message>
    <message>
        <source>&amp;File</source>
        <translation>&amp;Файл</translation>
    </message>
    <message>
        <source>&amp;Open</source>
        <translation>&amp;Открыть</translation>
    </message>
    <message>
        <source>&amp;Import CSV</source>
        <translation>&amp;Импорт CSV</translation>
    </message>
    <message>
        <source>&amp;Save</source>
        <translation>&amp;Сохранить</translation>
    </message>
    <message>
        <source>&amp;Export</source>
        <translation>&amp;Экспорт</translation>
    </message>
    <message>
        <source>E&amp;xit</source>
        <translation>В&amp;ыход</translation>
    </message>
    <message>
        <source>Fix first row</source>
        <translation>Закрепить первую строку</translation>
    </message>
    <message>
        <source>Закрепить первую строчку</source>
        <translation>Закрепить первую строчку</translation>
    </message>
    <message>
        <source>Cr/Lf</source>
        <translation>Cr/Lf</translation>
    </message>
    <message>
        <source>Вставить символ перевода строки
в формате игры</source>
        <translation>Вставить символ перевода строки
в формате игры</translation>
    </message>
    <message>
        <source>Western (1252)</source>
        <translation>Западная (1252)</translation>
    </message>
    <message>
        <source>Cyrillic (1251)</source>
        <translation>Кириллица (1251)</translation>
    </message>
    <message>
        <source>Code page of the table&apos;s texts</source>
        <translation>Кодовая страница текстов таблицы</translation>
    </message>
    <message>
        <source>Entries:</source>
        <translation>Записей:</translation>
    </message>
    <message>
        <source>Кол-во записей</source>
        <translation>Кол-во записей</translation>
    </message>
    <message>
        <source>&amp;Edit</source>
        <translation>&amp;Правка</translation>
    </message>
    <message>
        <source>&amp;Undo</source>
        <translation>&amp;Отменить</translation>
    </message>
    <message>
        <source>&amp;Redo</source>
        <translation>&amp;Повторить</translation>
    </message>
    <message>
        <source>&amp;Copy</source>
        <translation>&amp;Копировать</translation>
    </message>
    <message>
        <source>&amp;Paste</source>
        <translation>&amp;Вставить</translation>
    </message>
    <message>
        <source>&amp;Find...</source>
        <translation>&amp;Найти...</translation>
    </message>
    <message>
        <source>Find &amp;next</source>
        <translation>Найти &amp;далее</translation>
    </message>
    <message>
        <source>R&amp;eplace...</source>
        <translation>&amp;Заменить...</translation>
    </message>
    <message>
        <source>Сохранить изменения ?</source>
        <translation>Сохранить изменения?</translation>
    </message>
    <message>
        <source>All files</source>
        <translation>Все файлы</translation>
    </message>
    <message>
        <source>Select table file</source>
        <translation>Выберите файл таблицы</translation>
    </message>
    <message>
        <source>CSV files</source>
        <translation>Файлы CSV</translation>
    </message>
    <message>
        <source>Select CSV file</source>
        <translation>Выберите файл CSV</translation>
    </message>
    <message>
        <source>Import CSV</source>
        <translation>Импорт CSV</translation>
    </message>
    <message>
        <source>%1 (imported)</source>
        <translation>%1 (импортировано)</translation>
    </message>
    <message>
        <source>Some characters you typed have no place in the %1 code page and were saved as &quot;?&quot; (the first in row %2, column %3).</source>
        <translation>Некоторых введённых символов нет в кодовой странице %1, они сохранены как «?» (первый — в строке %2, столбце %3).</translation>
    </message>
    <message>
        <source>Html file</source>
        <translation>Файл HTML</translation>
    </message>
    <message>
        <source>Csv file</source>
        <translation>Файл CSV</translation>
    </message>
    <message>
        <source>CSV, the table&apos;s own bytes</source>
        <translation>CSV, байты самой таблицы</translation>
    </message>
    <message>
        <source>%1 already exists. Replace it?</source>
        <translation>%1 уже существует. Заменить?</translation>
    </message>
    <message>
        <source>The table was exported as %1 to %2.</source>
        <translation>Таблица экспортирована как %1 в %2.</translation>
    </message>
    <message>
        <source>HTML</source>
        <translation>HTML</translation>
    </message>
    <message>
        <source>CSV (the table&apos;s own bytes)</source>
        <translation>CSV (байты самой таблицы)</translation>
    </message>
    <message>
        <source>CSV (UTF-8)</source>
        <translation>CSV (UTF-8)</translation>
    </message>
    <message>
        <source>Edit cell</source>
        <translation>Правка ячейки</translation>
    </message>
    <message>
        <source>Tables editor</source>
        <translation>Редактор таблиц</translation>
    </message>
    <message>
        <source>%1 was changed on disk by another program.</source>
        <translation>%1 изменён на диске другой программой.</translation>
    </message>
    <message>
        <source>Load it again (the changes in this window are lost), or keep the table as this window shows it (Save then asks before replacing the file)?</source>
        <translation>Загрузить его заново (изменения в этом окне пропадут) или оставить таблицу как в этом окне (Сохранить спросит, прежде чем заменить файл)?</translation>
    </message>
    <message>
        <source>Tables editor – %1</source>
        <translation>Редактор таблиц – %1</translation>
    </message>
    <message>
        <source>%1 was changed on disk by another program since this window read it. Replace it with the table shown here?</source>
        <translation>%1 изменён на диске другой программой после того, как это окно его прочитало. Заменить его таблицей из этого окна?</translation>
    </message>
    <message>
        <source>%1 is open in another table editor window; save it there, or choose another name.</source>
        <translation>%1 открыт в другом окне редактора таблиц; сохраните его там или выберите другое имя.</translation>
    </message>
</context>
<context>
    <name>Viewer</name>
    <message>
        <source>ImgForm</source>
        <translation>Конвертер изображений</translation>
    </message>
    <message>
        <source>File type</source>
        <translation>Тип файла</translation>
    </message>
    <message>
        <source>Frames</source>
        <translation>Кадров</translation>
    </message>
    <message>
        <source>Width</source>
        <translation>Ширина</translation>
    </message>
    <message>
        <source>Height</source>
        <translation>Высота</translation>
    </message>
    <message>
        <source>Frame:</source>
        <translation>Кадр:</translation>
    </message>
    <message>
        <source>Transparent</source>
        <translation>Прозрачность</translation>
    </message>
    <message>
        <source>Antialiasing</source>
        <translation>Сглаживание</translation>
    </message>
    <message>
        <source>Shadow</source>
        <translation>Тень</translation>
    </message>
    <message>
        <source>Animated</source>
        <translation>Анимировать</translation>
    </message>
    <message>
        <source>Save as bmp</source>
        <translation>Сохранить как BMP</translation>
    </message>
    <message>
        <source>Save as png</source>
        <translation>Сохранить как PNG</translation>
    </message>
    <message>
        <source>Save as gif</source>
        <translation>Сохранить как GIF</translation>
    </message>
    <message>
        <source>Save frame as png...</source>
        <translation>Сохранить кадр в png...</translation>
    </message>
    <message>
        <source>Copy frame</source>
        <translation>Копировать кадр</translation>
    </message>
    <message>
        <source>Import frames...</source>
        <translation>Импорт кадров...</translation>
    </message>
    <message>
        <source>Save re-skinned file...</source>
        <translation>Сохранить перерисованный файл...</translation>
    </message>
    <message>
        <source>Bad data in file</source>
        <translation>Ошибка в данных файла</translation>
    </message>
    <message>
        <source>Png files</source>
        <translation>Файлы PNG</translation>
    </message>
    <message>
        <source>Save frame as Png</source>
        <translation>Сохранить кадр в PNG</translation>
    </message>
    <message>
        <source>Frame %1 written to %2.</source>
        <translation>Кадр %1 записан в %2.</translation>
    </message>
    <message>
        <source>the files chosen are no frames of %1 (Save as png names them &lt;name&gt;_&lt;frame&gt;.png)</source>
        <translation>выбранные файлы — не кадры %1 («Сохранить как PNG» называет их &lt;имя&gt;_&lt;кадр&gt;.png)</translation>
    </message>
    <message>
        <source>Round them (opaque from half opacity up, clear below) and import?</source>
        <translation>Округлить их (от половины непрозрачности — непрозрачные, ниже — прозрачные) и импортировать?</translation>
    </message>
    <message>
        <source>%1; nothing was changed.</source>
        <translation>%1; ничего не изменено.</translation>
    </message>
    <message>
        <source>%1 (re-skinned)</source>
        <translation>%1 (перерисован)</translation>
    </message>
    <message>
        <source>Save re-skinned file... writes it.</source>
        <translation>«Сохранить перерисованный файл...» запишет его.</translation>
    </message>
    <message>
        <source>Import frames (a PNG sequence, or a sprite sheet)</source>
        <translation>Импорт кадров (серия PNG или лист спрайтов)</translation>
    </message>
    <message>
        <source>Re-skinned file written to %1.</source>
        <translation>Перерисованный файл записан в %1.</translation>
    </message>
    <message>
        <source>Save re-skinned file</source>
        <translation>Сохранить перерисованный файл</translation>
    </message>
    <message>
        <source>All files</source>
        <translation>Все файлы</translation>
    </message>
    <message>
        <source>There is no frame to save: choose a Creature or Layer file first.</source>
        <translation>Нет кадров для сохранения: сначала выберите файл существа или слоёв.</translation>
    </message>
    <message>
        <source>Gif files</source>
        <translation>Файлы GIF</translation>
    </message>
    <message>
        <source>Save as animated Gif</source>
        <translation>Сохранить как GIF (анимация)</translation>
    </message>
    <message numerus="yes">
        <source>Animation of %n frame written to %1.</source>
        <translation>
            <numerusform>Анимация из %n кадра записана в %1.</numerusform>
            <numerusform>Анимация из %n кадров записана в %1.</numerusform>
            <numerusform>Анимация из %n кадров записана в %1.</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>Animation of %n frames written to %1.</source>
        <translation>
            <numerusform>Анимация из %n кадра записана в %1.</numerusform>
            <numerusform>Анимация из %n кадров записана в %1.</numerusform>
            <numerusform>Анимация из %n кадров записана в %1.</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n frame written: %1 to %2.</source>
        <translation>
            <numerusform>Записан %n кадр: с %1 по %2.</numerusform>
            <numerusform>Записано %n кадра: с %1 по %2.</numerusform>
            <numerusform>Записано %n кадров: с %1 по %2.</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n frames written: %1 to %2.</source>
        <translation>
            <numerusform>Записан %n кадр: с %1 по %2.</numerusform>
            <numerusform>Записано %n кадра: с %1 по %2.</numerusform>
            <numerusform>Записано %n кадров: с %1 по %2.</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n frame written: %1.</source>
        <translation>
            <numerusform>Записан %n кадр: %1.</numerusform>
            <numerusform>Записано %n кадра: %1.</numerusform>
            <numerusform>Записано %n кадров: %1.</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n frames written: %1.</source>
        <translation>
            <numerusform>Записан %n кадр: %1.</numerusform>
            <numerusform>Записано %n кадра: %1.</numerusform>
            <numerusform>Записано %n кадров: %1.</numerusform>
        </translation>
    </message>
    <message>
        <source>Layer</source>
        <translation>Слой</translation>
    </message>
    <message>
        <source>Object</source>
        <translation>Объект</translation>
    </message>
    <message>
        <source>Creature</source>
        <translation>Существо</translation>
    </message>
    <message>
        <source>Not supported</source>
        <translation>Не поддерживается</translation>
    </message>
    <message>
        <source>Bmp files</source>
        <translation>Файлы BMP</translation>
    </message>
    <message>
        <source>Save as Png sequence</source>
        <translation>Сохранить как PNG (серия кадров)</translation>
    </message>
    <message>
        <source>Save as Bmp sequence</source>
        <translation>Сохранить как BMP (серия кадров)</translation>
    </message>
    <message numerus="yes">
        <source>%1 of %n frames were written.</source>
        <translation>
            <numerusform>Записано %1 из %n кадра.</numerusform>
            <numerusform>Записано %1 из %n кадров.</numerusform>
            <numerusform>Записано %1 из %n кадров.</numerusform>
        </translation>
    </message>
    <message>
        <source>%1 already exists. Replace it?</source>
        <translation>%1 уже существует. Заменить?</translation>
    </message>
    <message numerus="yes">
        <source>%1 and %n other frame files already exist. Replace them?</source>
        <translation>
            <numerusform>%1 и ещё %n файл кадров уже существуют. Заменить их?</numerusform>
            <numerusform>%1 и ещё %n файла кадров уже существуют. Заменить их?</numerusform>
            <numerusform>%1 и ещё %n файлов кадров уже существуют. Заменить их?</numerusform>
        </translation>
    </message>
</context>
</TS>
