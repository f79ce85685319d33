// Stand-in until the shared record types land: the fields the frame reads.
export type Discipline = 'singles' | 'doubles';
export type CompetitionFormat = 'knockout' | 'groups_knockout';

export interface CategorySummary {
  id: string;
  name: string;
  discipline: Discipline;
  format: CompetitionFormat;
  fee_minor: number;
  completed: boolean;
  archived: boolean;
}

export interface TournamentSummary {
  id: string;
  name: string;
  cover: string | null;
  completed: boolean;
  registered_count: number;
  categories: CategorySummary[];
}

export interface BackupFile {
  name: string;
  size: number;
  modified: number;
}
