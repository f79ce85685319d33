/// <reference types="node" />
import { readFileSync } from 'node:fs';
import { describe, expect, it } from 'vitest';
import { debianNotice } from './notices';

const permission = [
  'License: Expat',
  ' Permission is hereby granted, free of charge,',
  ' to any person.',
  ' .',
  ' THE SOFTWARE IS PROVIDED "AS IS".',
  ' .',
  '   * an indented line keeps',
  '     its own lines.',
];

describe('debianNotice', () => {
  it.each([
    {
      name: 'holders of the library’s files under its licence, not the packaging’s nor other licences’',
      file: [
        'Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/',
        'Upstream-Name: example',
        '',
        'Files: *',
        'Copyright: 2013-2022 Niels Lohmann',
        'License: Expat',
        '',
        'Files: include/detail/to_chars.hpp',
        'Copyright: 2009 Florian Loitsch',
        'License: Expat',
        '',
        'Files: debian/*',
        'Copyright: 2016 Muri Nicanor <muri@immerda.ch>',
        '  2018 Hubert Chathi <uhoreg@debian.org>',
        'License: Expat',
        '',
        'Files: tools/cpplint/*',
        'Copyright: 2009 Google Inc. All rights reserved.',
        'License: BSD-3-clause',
        '',
        ...permission,
        '',
        'License: BSD-3-clause',
        ' Redistribution and use in source and binary forms.',
      ],
      notice:
        'Copyright 2013-2022 Niels Lohmann\nCopyright 2009 Florian Loitsch\n\n' +
        'Permission is hereby granted, free of charge, to any person.\n\nTHE SOFTWARE IS PROVIDED "AS IS".\n\n' +
        '  * an indented line keeps\n    its own lines.\n',
    },
    {
      name: 'a licence text given in the paragraph of all files, holders on further lines',
      file: ['Files: *', 'Copyright: Copyright 2001 Ana', ' © 2002 Bora', ...permission],
      notice:
        'Copyright 2001 Ana\n© 2002 Bora\n\n' +
        'Permission is hereby granted, free of charge, to any person.\n\nTHE SOFTWARE IS PROVIDED "AS IS".\n\n' +
        '  * an indented line keeps\n    its own lines.\n',
    },
  ])('$name', ({ file, notice }) => {
    expect(debianNotice(file.join('\n'))).toBe(notice);
  });

  it.each([
    { name: 'no paragraph for all files', file: ['Files: src/*', 'Copyright: 2001 Ana', ...permission] },
    { name: 'no text of the licence', file: ['Files: *', 'Copyright: 2001 Ana', 'License: Expat'] },
  ])('refuses a file with $name', ({ file }) => {
    expect(() => debianNotice(file.join('\n'))).toThrow();
  });

  it('reads the notice of the JSON library the program is built with', () => {
    const notice = debianNotice(readFileSync('/usr/share/doc/nlohmann-json3-dev/copyright', 'utf8'));
    expect(notice).toMatch(/^Copyright 2013-\d{4} Niels Lohmann\n/);
    expect(notice).toContain('Permission is hereby granted, free of charge');
    expect(notice).not.toContain('debian.org');
    expect(notice).not.toContain('Google');
  });
});
