#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""The translations are complete and current: lupdate, run over the windows'
sources into copies of translations/vantrel_*.ts, finds no text without its
translation (a text added to a window, or one left unfinished) and none that
the sources no longer have.

usage: check_translations.py LUPDATE INCLUDE_DIR TS_FILE... -- SOURCE..."""
import pathlib
import shutil
import subprocess
import sys
import tempfile
import xml.etree.ElementTree as ET


def problems(ts_path):
    found = []
    for context in ET.parse(ts_path).getroot().iter('context'):
        name = context.findtext('name')
        for message in context.iter('message'):
            source = message.findtext('source')
            translation = message.find('translation')
            kind = translation.get('type', '')
            forms = [f.text or '' for f in translation.iter('numerusform')]
            text = translation.text or ''
            if kind in ('vanished', 'obsolete'):
                found.append(f'{name}: "{source}" is no longer in the sources')
            elif kind == 'unfinished' or (message.get('numerus') == 'yes' and not all(forms)) or (
                    message.get('numerus') != 'yes' and not text):
                found.append(f'{name}: "{source}" has no translation')
    return found


def main():
    lupdate, include, *rest = sys.argv[1:]
    split = rest.index('--')
    ts_files, sources = rest[:split], rest[split + 1:]
    failed = False
    with tempfile.TemporaryDirectory() as tmp:
        copies = []
        for ts in ts_files:
            copy = pathlib.Path(tmp) / pathlib.Path(ts).name
            shutil.copy(ts, copy)
            copies.append(str(copy))
        run = subprocess.run([lupdate, '-locations', 'none', '-I', include, *sources, '-ts', *copies],
                             capture_output=True, text=True)
        if run.returncode != 0:
            print(run.stdout + run.stderr)
            return 1
        for ts, copy in zip(ts_files, copies):
            found = problems(copy)
            if found:
                failed = True
                print(f'{pathlib.Path(ts).name}: {len(found)} texts to settle '
                      '(cmake --build BUILD --target vantrel_lupdate, then translate them):')
                for line in found:
                    print('  ' + line)
            else:
                print(f'{pathlib.Path(ts).name}: every text of the windows is translated')
    return 1 if failed else 0


if __name__ == '__main__':
    sys.exit(main())
