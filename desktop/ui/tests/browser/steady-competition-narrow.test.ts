// The competition screens hold still in a laptop's small window, in both
// languages.
import { competitionScreensHoldStill } from './steady-competition';

competitionScreensHoldStill([
  { language: 'en', theme: 'dark', width: 760, height: 560 },
  { language: 'sr', theme: 'dark', width: 760, height: 560 },
]);
