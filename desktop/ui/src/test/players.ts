import type { Player } from '../lib/records';

// A directory player of the club Mladost 023 (club code MLA), with an empty profile.
export const player = (id: string, name: string, birth_year: number | null): Player => ({
  id,
  name,
  club: 'Mladost 023',
  birth_year,
  city: '',
  country: '',
  email: '',
  phone: '',
  notes: '',
  photo: null,
});
