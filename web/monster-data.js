// The monster data set; filled in with the monster list.
window.monsterData = window.monsterData || [];
