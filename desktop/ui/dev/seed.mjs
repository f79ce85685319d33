// Fills the development page's core with a small event: long names and
// clubs included, so layouts are seen at their worst.
//   node dev/seed.mjs [port]
const port = process.argv[2] ?? '5199';
async function call(command, args = {}) {
  const response = await fetch(`http://127.0.0.1:${port}/__dev/invoke`, { method: 'POST', body: JSON.stringify({ command, args }) });
  const answer = await response.json();
  if ('err' in answer) throw new Error(`${command}: ${answer.err}`);
  return answer.ok;
}
const uuid = () => crypto.randomUUID();
const year = new Date().getFullYear();
const longName = 'Aleksandra Katarina Milošević-Stojanović Petrović od Kraljevačkog stonoteniskog saveza i Udruženja veterana Šumadije'.padEnd(120, 'x').slice(0, 120);
const longClub = 'Stonoteniski klub Železničar Inđija — omladinska škola stonog tenisa i rekreacije za sve uzraste Vojvodine';

const rules = (over = {}) => ({
  third_place: 'shared', knockout_filling: 'bye', age_enabled: false, age_min: null, age_max: null,
  group_count: 2, qualifiers_per_group: 2, best_of: 5, points_to_win: 11, win_by: 2,
  ranking: ['head_to_head', 'set_ratio', 'point_ratio'], ...over,
});
const profile = (birth_year, over = {}) => ({ birth_year, city: '', country: '', email: '', phone: '', notes: '', photo: null, ...over });

const tournament = uuid();
await call('create_tournament_with_cover', { id: tournament, name: 'Otvoreno prvenstvo Zrenjanina 2026', cover: null });
await call('create_tournament_with_cover', { id: uuid(), name: longName, cover: null });
const singles = uuid();
const doubles = uuid();
await call('create_category_with_rules', { tournamentId: tournament, categoryId: singles, name: 'Juniori do 18', discipline: 'singles', format: 'groups_knockout', feeMinor: 750, rules: rules({ age_enabled: true, age_min: 10, age_max: 18 }) });
await call('create_category_with_rules', { tournamentId: tournament, categoryId: doubles, name: 'Dubl otvoreno', discipline: 'doubles', format: 'knockout', feeMinor: 120000, rules: rules() });
await call('create_category_with_rules', { tournamentId: tournament, categoryId: uuid(), name: longName, discipline: 'singles', format: 'knockout', feeMinor: 0, rules: rules() });

const players = [
  ['Ana Marković', 'Mladost 023', year - 16, { city: 'Zrenjanin', country: 'Srbija' }],
  ['Boris Jovanović', 'Spin Novi Sad', year - 17],
  ['Đorđe Čolić', longClub, year - 15],
  [longName, longClub, year - 40],
  ['Milica Šaponjić', '', year - 12],
  ['Nikola Tesla 1990', 'Vojvodina', 1990],
  ['Petar Petrović', 'Mladost 023', year - 30],
];
const ids = [];
for (const [name, club, birth, extra] of players) {
  const id = uuid();
  ids.push(id);
  await call('save_player_checked', { requestId: uuid(), playerId: id, name, club, profile: profile(birth, extra), expected: null });
}
await call('register_entries', { tournamentId: tournament, categoryId: singles, playerGroups: [[ids[0]], [ids[1]], [ids[2]], [ids[3]]] });
await call('register_entries', { tournamentId: tournament, categoryId: doubles, playerGroups: [[ids[0], ids[3]], [ids[1], ids[2]]] });
console.log('seeded', tournament);
